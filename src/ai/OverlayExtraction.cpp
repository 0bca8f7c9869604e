/*
 * Recovers an HTML page from free-form model text and judges whether a text resembles one.
 * Extraction has no failure result: with neither a fence nor an opening tag the trimmed input
 * comes back whole, so looksLikeHTML has to be asked afterwards.
 */
#include "ai/OverlayExtraction.h"

#include <array>

namespace qm {
namespace {

// The first line feed that is not the second half of a CR LF pair, which counts as one break.
qsizetype firstBareLineFeed(const QString& text) {
    for (qsizetype i = text.indexOf(QLatin1Char('\n')); i >= 0;
         i = text.indexOf(QLatin1Char('\n'), i + 1)) {
        if (i == 0 || text[i - 1] != QLatin1Char('\r')) return i;
    }
    return -1;
}

}  // namespace

QString extractHTML(const QString& answer) {
    QString text = answer.trimmed();
    const QString fence = QStringLiteral("```");
    if (const qsizetype open = text.indexOf(fence); open >= 0) {
        text = text.mid(open + fence.size());
        // Drops the rest of the fence's own line, such as the language word in "```html".
        if (const qsizetype lineFeed = firstBareLineFeed(text); lineFeed >= 0)
            text = text.mid(lineFeed + 1);
        // An answer that stops before its closing fence keeps everything after the opening one.
        if (const qsizetype close = text.indexOf(fence); close >= 0) text = text.left(close);
        text = text.trimmed();
    }
    // The doctype is tried first because it precedes the html tag; the other order would cut it
    // off.
    for (const char* start : {"<!doctype", "<html"}) {
        if (const qsizetype at = text.indexOf(QLatin1String(start), 0, Qt::CaseInsensitive);
            at >= 0) {
            text = text.mid(at);
            break;
        }
    }
    return text.trimmed();
}

bool looksLikeHTML(const QString& text) {
    static constexpr std::array markers{"<!doctype", "<html",   "<body", "<svg",
                                        "<div",      "<canvas", "<style"};
    const QString lower = text.toLower();
    for (const char* marker : markers) {
        if (lower.contains(QLatin1String(marker))) return lower.contains(QLatin1String("</"));
    }
    return false;
}

}  // namespace qm
