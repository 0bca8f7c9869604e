#pragma once

#include <QString>

namespace qm {

// Cuts a language model's answer down to the HTML document: the inside of the first fenced
// block, then from the doctype or the html tag on.
QString extractHTML(const QString& answer);

// Whether a text passes as an HTML document: one of the usual opening markers and a closing tag.
bool looksLikeHTML(const QString& text);

}  // namespace qm
