#include "collections/TextHelpers.h"

#include <QTextBoundaryFinder>

namespace plenk {

namespace {

bool isControlScalar(char32_t scalar)
{
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isWhitespaceScalar(char32_t scalar)
{
    if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85)
        return true;
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

// Calls `visit(scalar, units)` for each scalar, where `units` are its UTF-16 code units; a lone
// surrogate is reported as U+FFFD. Stops when `visit` returns true, and returns whether it did.
template<typename Visitor> bool forEachScalar(QStringView text, Visitor visit)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (visit(QChar::surrogateToUcs4(c, text.at(i + 1)), text.sliced(i, 2)))
                return true;
            i += 2;
        } else {
            if (visit(c.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : char32_t(c.unicode()),
                    c.isSurrogate() ? QStringView(u"\uFFFD") : text.sliced(i, 1)))
                return true;
            ++i;
        }
    }
    return false;
}

template<typename Predicate> bool anyScalar(QStringView text, Predicate predicate)
{
    return forEachScalar(text, [&](char32_t scalar, QStringView) { return predicate(scalar); });
}

} // namespace

// A scalar outside the basic plane is never white space, so code units suffice.
QString trimWhitespace(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespaceScalar(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isWhitespaceScalar(text.at(end - 1).unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

bool isWhitespaceOrNewline(char32_t scalar)
{
    return isWhitespaceScalar(scalar);
}

bool containsString(const QStringList &list, const QString &text)
{
    const QString wanted = text.normalized(QString::NormalizationForm_C);
    for (const QString &element : list) {
        if (element == text || element.normalized(QString::NormalizationForm_C) == wanted)
            return true;
    }
    return false;
}

bool containsControlCharacter(QStringView text)
{
    return anyScalar(text, isControlScalar);
}

bool containsWhitespaceOrControl(QStringView text)
{
    return anyScalar(text, [](char32_t scalar) { return isWhitespaceScalar(scalar) || isControlScalar(scalar); });
}

QString stringPrefix(qsizetype count, const QString &text)
{
    if (count <= 0)
        return {};
    // Each character is at least one UTF-16 unit, so a short text is whole.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        end = finder.toNextBoundary();
        if (end < 0)
            return text;
    }
    return text.first(end);
}

QStringList replaceControlCharacters(QStringView text)
{
    QStringList result;
    forEachScalar(text, [&](char32_t scalar, QStringView units) {
        result.append(isControlScalar(scalar) ? QStringLiteral(" ") : units.toString());
        return false;
    });
    return result;
}

QString pocketTitle(QStringView text)
{
    // Joined directly rather than through the list: same result, no list of tiny strings.
    QString replaced;
    replaced.reserve(text.size());
    forEachScalar(text, [&](char32_t scalar, QStringView units) {
        if (isControlScalar(scalar))
            replaced.append(u' ');
        else
            replaced.append(units);
        return false;
    });
    // Trimmed again after the cut, so that a space at the 240th character cannot end a title.
    const QString title = trimWhitespace(stringPrefix(240, trimWhitespace(replaced)));
    return title.isEmpty() ? QStringLiteral("A little something") : title;
}

} // namespace plenk
