/*
 * Writes and reads a weighing form configuration as a JSON list of field objects. encode builds
 * the text by hand: one object per field, with six keys, leaving out id, options and remoteId.
 * decode first bounds the input size and rejects blank input. It then parses the text with its own
 * strict Reader into a Node tree that keeps integers apart from decimals. Finally it checks each
 * element key by key in a fixed order and stops at the first problem, with a French message that
 * names the element's position. A decode sets either its error or its fields.
 */
#include "features/parametrages/data/form_configuration_codec.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <utility>
#include <vector>

namespace tarvola::form_configuration {

namespace {

QString jsonString(const QString &text)
{
    // QJsonDocument escapes the text; the surrounding "[" and "]" are dropped.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // For the text a"b, the array text is ["a\"b"], and dropping the first and last byte leaves
    // "a\"b" with its quotes and escape.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A JSON value as read from the file. Numbers keep whether they were written
// as integers, which QJsonDocument does not tell (it reads 2.0 as 2).
struct Node {
    enum class Type { Null, Boolean, Integer, Decimal, String, Array, Object };
    // Only the members that match type carry meaning. A Decimal keeps no value, since decode never
    // reads one.
    Type type = Type::Null;
    bool boolean = false;
    qint64 integer = 0;
    QString string;
    std::vector<Node> items;
    // Object members, as two parallel lists (a pair holding Node would need
    // Node complete here).
    std::vector<QString> memberNames;
    std::vector<Node> memberValues;

    const Node *member(const QString &key) const;
};

const Node *Node::member(const QString &key) const
{
    const Node *found = nullptr;
    // Scans every member with no early exit, so among duplicate keys the last one is returned.
    // Returns null when the key is absent.
    for (size_t index = 0; index < memberNames.size(); ++index) {
        if (memberNames[index] == key) {
            found = &memberValues[index]; // the last occurrence wins, as in most readers
        }
    }
    return found;
}

// Strict RFC 8259 reader over UTF-16 text, with a nesting limit so hostile
// files cannot exhaust the stack.
class Reader {
public:
    // Keeps a reference to text, so the text must outlive the reader. Positions count UTF-16
    // units, not bytes.
    explicit Reader(const QString &text) : m_text(text) {}

    // Reads the whole text as one JSON value; false (see error()) when it
    // is not exactly that.
    bool document(Node &root)
    {
        // Whitespace before the value is allowed.
        skipSpace();
        if (!value(root, 0)) {
            return false;
        }
        skipSpace();
        // Anything other than whitespace after the first complete value, such as a second value,
        // rejects the whole document.
        if (m_pos != m_text.size()) {
            fail(QStringLiteral("contenu inattendu après la fin du document"));
            return false;
        }
        return true;
    }

    const QString &error() const { return m_error; }

private:
    static constexpr int kMaxDepth = 64;
    // kMaxDepth bounds recursion. kMaxValues bounds the node count: one for the root list plus 16
    // for each allowed field.
    static constexpr qsizetype kMaxValues = 1 + qsizetype(kMaxWeighingFormFields) * 16;
    qsizetype m_values = 0;

    QString fail(const QString &what)
    {
        // The first message wins, so its position is where m_pos stood at the earliest failure.
        // Later calls on the way out change nothing.
        if (m_error.isEmpty()) {
            m_error = QStringLiteral("JSON invalide à la position %1: %2").arg(m_pos).arg(what);
        }
        return m_error;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            // Only the four JSON whitespace characters are skipped. Any other space character is
            // treated as content and rejected where a value is expected.
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') {
                break;
            }
            ++m_pos;
        }
    }

    bool literal(const char *word)
    {
        const QLatin1StringView expected(word);
        // mid clamps at the end of the text, so a cut-off word such as tru compares unequal and
        // fails without reading past the text.
        if (QStringView(m_text).mid(m_pos, expected.size()) != expected) {
            fail(QStringLiteral("valeur inconnue"));
            return false;
        }
        m_pos += expected.size();
        return true;
    }

    bool value(Node &node, int depth)
    {
        if (depth > kMaxDepth) {
            fail(QStringLiteral("imbrication trop profonde"));
            return false;
        }
        // Bounds the memory of the tree: a file of the largest configuration
        // holds 1 + 7 values per field; room is left for unknown keys.
        if (++m_values > kMaxValues) {
            fail(QStringLiteral("trop de valeurs pour une configuration de champs"));
            return false;
        }
        // Reached for input such as [1, where a comma is followed by the end of the text.
        if (m_pos >= m_text.size()) {
            fail(QStringLiteral("fin de fichier inattendue"));
            return false;
        }
        const QChar c = m_text.at(m_pos);
        if (c == u'{') {
            return object(node, depth);
        }
        if (c == u'[') {
            return array(node, depth);
        }
        if (c == u'"') {
            node.type = Node::Type::String;
            return string(node.string);
        }
        // The first character alone picks the literal. literal() then checks the rest of the word.
        if (c == u't') {
            node.type = Node::Type::Boolean;
            node.boolean = true;
            return literal("true");
        }
        if (c == u'f') {
            node.type = Node::Type::Boolean;
            return literal("false");
        }
        if (c == u'n') {
            node.type = Node::Type::Null;
            return literal("null");
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
            return number(node);
        }
        fail(QStringLiteral("valeur inconnue"));
        return false;
    }

    bool object(Node &node, int depth)
    {
        node.type = Node::Type::Object;
        ++m_pos; // {
        skipSpace();
        // An empty object ends here, with no members.
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'}') {
            ++m_pos;
            return true;
        }
        while (true) {
            skipSpace();
            // Keys must be strings. A trailing comma before } fails here.
            if (m_pos >= m_text.size() || m_text.at(m_pos) != u'"') {
                fail(QStringLiteral("nom de clé attendu"));
                return false;
            }
            QString key;
            if (!string(key)) {
                return false;
            }
            skipSpace();
            if (m_pos >= m_text.size() || m_text.at(m_pos) != u':') {
                fail(QStringLiteral("« : » attendu"));
                return false;
            }
            ++m_pos;
            skipSpace();
            Node member;
            if (!value(member, depth + 1)) {
                return false;
            }
            // Duplicate keys are all kept, and member() picks the last of them.
            node.memberNames.push_back(std::move(key));
            node.memberValues.push_back(std::move(member));
            skipSpace();
            if (m_pos < m_text.size() && m_text.at(m_pos) == u',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text.at(m_pos) == u'}') {
                ++m_pos;
                return true;
            }
            fail(QStringLiteral("« , » ou « } » attendu"));
            return false;
        }
    }

    bool array(Node &node, int depth)
    {
        node.type = Node::Type::Array;
        ++m_pos; // [
        skipSpace();
        // An empty list ends here. A trailing comma before ] reaches value() and fails there with
        // "valeur inconnue".
        if (m_pos < m_text.size() && m_text.at(m_pos) == u']') {
            ++m_pos;
            return true;
        }
        while (true) {
            skipSpace();
            Node item;
            if (!value(item, depth + 1)) {
                return false;
            }
            node.items.push_back(std::move(item));
            skipSpace();
            if (m_pos < m_text.size() && m_text.at(m_pos) == u',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text.at(m_pos) == u']') {
                ++m_pos;
                return true;
            }
            fail(QStringLiteral("« , » ou « ] » attendu"));
            return false;
        }
    }

    bool hex4(char16_t &unit)
    {
        if (m_pos + 4 > m_text.size()) {
            fail(QStringLiteral("séquence \\u incomplète"));
            return false;
        }
        bool ok = false;
        // Four hex digits read as one UTF-16 code unit, which may be half of a surrogate pair.
        unit = char16_t(m_text.mid(m_pos, 4).toUShort(&ok, 16));
        if (!ok) {
            fail(QStringLiteral("séquence \\u invalide"));
            return false;
        }
        m_pos += 4;
        return true;
    }

    bool string(QString &out)
    {
        ++m_pos; // opening quote
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == u'"') {
                return true;
            }
            // JSON requires characters below U+0020 to be escaped, so a raw one rejects the text.
            if (c.unicode() < 0x20) {
                fail(QStringLiteral("caractère de contrôle dans un texte"));
                return false;
            }
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            // A backslash as the last character leaves the loop and reports the text as not
            // terminated.
            if (m_pos >= m_text.size()) {
                break;
            }
            const QChar escape = m_text.at(m_pos++);
            switch (escape.unicode()) {
            case u'"':
            case u'\\':
            case u'/':
                out.append(escape);
                break;
            case u'b':
                out.append(u'\b');
                break;
            case u'f':
                out.append(u'\f');
                break;
            case u'n':
                out.append(u'\n');
                break;
            case u'r':
                out.append(u'\r');
                break;
            case u't':
                out.append(u'\t');
                break;
            case u'u': {
                char16_t unit = 0;
                if (!hex4(unit)) {
                    return false;
                }
                if (QChar::isHighSurrogate(unit) && QStringView(m_text).mid(m_pos, 2) == u"\\u") {
                    const qsizetype afterHigh = m_pos;
                    m_pos += 2;
                    char16_t low = 0;
                    if (!hex4(low)) {
                        return false;
                    }
                    if (QChar::isLowSurrogate(low)) {
                        out.append(QChar(unit));
                        out.append(QChar(low));
                        break;
                    }
                    m_pos = afterHigh; // the next escape is read on its own
                }
                // A surrogate without its partner is not a character: it is
                // kept as U+FFFD, as a UTF-8 export would write it.
                out.append(QChar::isSurrogate(unit) ? QChar(QChar::ReplacementCharacter) : QChar(unit));
                break;
            }
            default:
                fail(QStringLiteral("échappement invalide"));
                return false;
            }
        }
        // The text ended before its closing quote.
        fail(QStringLiteral("texte non terminé"));
        return false;
    }

    bool number(Node &node)
    {
        const qsizetype start = m_pos;
        bool integral = true;
        if (m_text.at(m_pos) == u'-') {
            ++m_pos;
        }
        auto digits = [&] {
            const qsizetype from = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos) >= u'0' && m_text.at(m_pos) <= u'9') {
                ++m_pos;
            }
            return m_pos - from;
        };
        const qsizetype intStart = m_pos;
        const qsizetype intDigits = digits();
        // Rejects a bare minus sign and leading zeros such as 012. A lone 0, or -0, passes.
        if (intDigits == 0 || (intDigits > 1 && m_text.at(intStart) == u'0')) {
            fail(QStringLiteral("nombre invalide"));
            return false;
        }
        // A fraction needs at least one digit: 1. is rejected.
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'.') {
            integral = false;
            ++m_pos;
            if (digits() == 0) {
                fail(QStringLiteral("nombre invalide"));
                return false;
            }
        }
        // An exponent may carry a sign but needs digits: 1e and 1e+ are rejected.
        if (m_pos < m_text.size() && (m_text.at(m_pos) == u'e' || m_text.at(m_pos) == u'E')) {
            integral = false;
            ++m_pos;
            if (m_pos < m_text.size() && (m_text.at(m_pos) == u'+' || m_text.at(m_pos) == u'-')) {
                ++m_pos;
            }
            if (digits() == 0) {
                fail(QStringLiteral("nombre invalide"));
                return false;
            }
        }
        const QString literalText = m_text.mid(start, m_pos - start);
        // A number counts as an integer only when written without a fraction or exponent. So 2.0
        // and 2e0 stay Decimal even though their values are whole.
        if (integral) {
            bool ok = false;
            node.integer = literalText.toLongLong(&ok);
            // 9223372036854775808 does not fit in a qint64, so it becomes Decimal, which decode
            // then rejects for displayOrder.
            node.type = ok ? Node::Type::Integer : Node::Type::Decimal; // out of range: not an integer
        } else {
            node.type = Node::Type::Decimal;
        }
        return true;
    }

    // A reference into the caller's text, never a copy. decode keeps that text alive through the
    // whole parse.
    const QString &m_text;
    qsizetype m_pos = 0;
    QString m_error;
};

QString typeName(Node::Type type)
{
    // French phrases with their article, inserted into error messages after "trouvé".
    switch (type) {
    case Node::Type::Null:
        return QStringLiteral("null");
    case Node::Type::Boolean:
        return QStringLiteral("un booléen");
    case Node::Type::Integer:
        return QStringLiteral("un nombre entier");
    case Node::Type::Decimal:
        return QStringLiteral("un nombre décimal");
    case Node::Type::String:
        return QStringLiteral("un texte");
    case Node::Type::Array:
        return QStringLiteral("une liste");
    case Node::Type::Object:
        return QStringLiteral("un objet");
    }
    return {};
}

} // namespace

// Keys and value types match what decode demands. Texts pass through jsonString, so quotes and
// control characters are escaped.
QByteArray encode(const QList<WeighingFormFieldEntity> &fields)
{
    QStringList objects;
    objects.reserve(fields.size());
    for (const auto &field : fields) {
        // displayOrder is written with QString::number, with no point or exponent, so decode reads
        // it back as Integer.
        objects << QStringLiteral("{\"fieldName\":%1,\"label\":%2,\"isVisible\":%3,\"isRequired\":%4,"
                                  "\"fieldType\":%5,\"displayOrder\":%6}")
                       .arg(jsonString(field.fieldName), jsonString(field.label),
                            field.isVisible ? QStringLiteral("true") : QStringLiteral("false"),
                            field.isRequired ? QStringLiteral("true") : QStringLiteral("false"),
                            jsonString(fieldTypeText(field.fieldType)), QString::number(field.displayOrder));
    }
    // An empty list encodes to [], which decode accepts and returns with no fields.
    return (QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8();
}

Decoded decode(const QByteArray &bytes)
{
    Decoded result;
    // The size is checked on the raw bytes, before any parsing. The limit in the message is
    // rounded up to whole kilobytes: a limit of 1500 bytes would read 2 Ko.
    if (bytes.size() > kMaxFileBytes) {
        result.error = QStringLiteral("le fichier dépasse %1 Ko").arg((kMaxFileBytes + 1023) / 1024);
        return result;
    }
    // A file of only whitespace gets its own message rather than a parse error.
    if (bytes.trimmed().isEmpty()) {
        result.error = QStringLiteral("le fichier est vide");
        return result;
    }
    // fromUtf8 replaces invalid byte sequences instead of rejecting them, so parsing goes on over
    // the converted text.
    const QString text = QString::fromUtf8(bytes);
    Reader reader(text);
    Node root;
    if (!reader.document(root)) {
        result.error = reader.error();
        return result;
    }
    // The root must be a list. An object or a single value is refused even when it parses.
    if (root.type != Node::Type::Array) {
        result.error = QStringLiteral("le contenu doit être une liste JSON de champs");
        return result;
    }
    // The field count is checked after parsing. During the parse, kMaxValues has already bounded
    // the tree.
    if (root.items.size() > size_t(kMaxWeighingFormFields)) {
        result.error = QStringLiteral("le fichier compte plus de %1 champs").arg(kMaxWeighingFormFields);
        return result;
    }

    QList<WeighingFormFieldEntity> fields;
    fields.reserve(qsizetype(root.items.size()));
    int position = 0;
    for (const Node &item : root.items) {
        // Positions in error messages start at 1, so the third element reads "élément 3".
        ++position;
        const QString where = QStringLiteral("élément %1: ").arg(position);
        if (item.type != Node::Type::Object) {
            result.error = where + QStringLiteral("un objet est attendu, trouvé %1").arg(typeName(item.type));
            return result;
        }
        // The member `key` when it holds the wanted type; otherwise records
        // why not in result.error and returns null.
        auto take = [&](const char *key, Node::Type wanted, const char *wantedName) -> const Node * {
            const Node *found = item.member(QString::fromLatin1(key));
            if (!found) {
                result.error = where + QStringLiteral("clé \"%1\" manquante").arg(QLatin1String(key));
                return nullptr;
            }
            if (found->type != wanted) {
                result.error =
                    where + QStringLiteral("\"%1\" doit être %2, trouvé %3")
                                .arg(QLatin1String(key), QString::fromUtf8(wantedName), typeName(found->type));
                return nullptr;
            }
            return found;
        };
        // The chain stops at the first key that is missing or of the wrong type, in this order, so
        // result.error names only that one. Keys that are not listed are ignored.
        const Node *fieldName = take("fieldName", Node::Type::String, "un texte");
        const Node *label = fieldName ? take("label", Node::Type::String, "un texte") : nullptr;
        const Node *isVisible = label ? take("isVisible", Node::Type::Boolean, "un booléen") : nullptr;
        const Node *isRequired = isVisible ? take("isRequired", Node::Type::Boolean, "un booléen") : nullptr;
        const Node *fieldType = isRequired ? take("fieldType", Node::Type::String, "un texte") : nullptr;
        // displayOrder must be written as an integer. Written as 3.0, it is rejected as un nombre
        // décimal.
        const Node *displayOrder = fieldType ? take("displayOrder", Node::Type::Integer, "un nombre entier") : nullptr;
        if (!displayOrder) {
            return result;
        }
        // id, options and remoteId keep their defaults, matching what encode writes.
        WeighingFormFieldEntity field;
        field.fieldName = fieldName->string;
        field.label = label->string;
        field.isVisible = isVisible->boolean;
        field.isRequired = isRequired->boolean;
        // What an unrecognised type text becomes is left to fieldTypeFromText. It is not checked
        // here.
        field.fieldType = fieldTypeFromText(fieldType->string);
        field.displayOrder = displayOrder->integer;
        fields.push_back(std::move(field));
    }
    // fields is set only once every element has passed, so a failing file yields no partial list.
    result.fields = std::move(fields);
    return result;
}

} // namespace tarvola::form_configuration
