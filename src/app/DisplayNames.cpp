/*
 * Trims and shortens names by way of QString, so that length and white space are judged by Unicode
 * characters and not by bytes. Only trimSpacesAndTabs works on the bytes, as both its characters
 * are single bytes in UTF-8.
 */
#include "app/DisplayNames.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace qm {

namespace {
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
}  // namespace

std::string firstCharacters(std::string_view text, int count) {
    // Counting code points keeps a multi-byte character whole: "été" cut to 2 gives "ét".
    const auto codePoints = fromUtf8(text).toUcs4();
    if (codePoints.size() <= count) return std::string(text);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), count)
        .toStdString();
}

std::string trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string trimHorizontalSpace(std::string_view text) {
    const auto horizontal = [](QChar c) {
        // A tab is a control character, not a space separator, so it is named apart; line breaks
        // match neither test.
        return c == u'\t' || c.category() == QChar::Separator_Space;
    };
    const QString whole = fromUtf8(text);
    qsizetype first = 0, end = whole.size();
    while (first < end && horizontal(whole[first])) ++first;
    while (end > first && horizontal(whole[end - 1])) --end;
    return whole.sliced(first, end - first).toStdString();
}

std::string trimmedText(std::string_view text) { return fromUtf8(text).trimmed().toStdString(); }

std::string generatedMediaDisplayName(std::string_view prompt) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const auto words = fromUtf8(prompt).split(whiteSpace, Qt::SkipEmptyParts).join(u' ');
    // Exactly 40 characters pass unchanged; 41 become at most 40 plus the ellipsis.
    if (words.toUcs4().size() <= 40) return words.toStdString();
    // The cut can fall right after a word, so the space left there is removed before "…" is added.
    auto head = fromUtf8(firstCharacters(words.toStdString(), 40));
    while (head.startsWith(u' ') || head.startsWith(u'\t')) head.remove(0, 1);
    while (head.endsWith(u' ') || head.endsWith(u'\t')) head.chop(1);
    return head.toStdString() + "…";
}

std::string urlHost(std::string_view url) {
    const QUrl parsed(fromUtf8(url), QUrl::StrictMode);
    if (!parsed.isValid()) return {};
    // Text without a host part, such as "studio/live", parses as a path and gives an empty host.
    return parsed.host().toStdString();
}

}  // namespace qm
