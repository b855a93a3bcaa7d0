/*
 * Reads a text catalogue of forms, made of [name] headers, settings and numbered field lines, into
 * Form records, or gives one message that names the path and line of the first fault.
 * readCatalogue first parses the whole input and then checks it, since a form may take its fields
 * from one that comes later. Both stages report by throwing a Failure, which readCatalogue alone
 * turns into the error text. The checks also establish what the accessors rely on: a form that
 * passes has every known setting.
 */
#include "forms/form_table_file.h"

#include <istream>
#include <sstream>
#include <string_view>

#include "platform/pc/text_codec.h"
#include "tools/generator_support.h"

namespace generator::catalogue {

// Takes off the outer quotes only; quotes inside stay as they are. A lone quote is refused, as it
// would count as both ends, while two quotes give an empty text and not nullopt.
std::optional<std::string> quotedText(const std::string& s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::nullopt;
    return s.substr(1, s.size() - 2);
}

namespace {

// The messages in checkFields spell these limits out as text, so a changed limit needs its message
// changed too.
constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr int MaxFields = 40;
constexpr int MaxWidth = 80;  // the field engine keeps 80 characters

// Thrown by value from any depth of the parsing and checking; the line is the one the message
// points at.
struct Failure {
    int line;
    std::string message;
};

// Text of the input as a message shows it: printable ASCII as it is, any
// other byte as \xNN, so that no control byte or broken UTF-8 reaches the
// terminal the message is read on.
std::string shown(std::string_view text) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned, or those from 80h up would be negative and index Hex out of
    // bounds. Byte 1Bh comes out as \x1B.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

// UTF-8 to code page 437; "⍽" is the hard blank FF.
std::optional<std::string> toCp437(std::string_view text, std::string& problem) {
    std::string out;
    // The whole text is decoded first, so broken UTF-8 anywhere refuses it before a character is
    // converted.
    const std::optional<std::u32string> code_points = platform::text::Decode_Utf8_Text(text);
    if (!code_points) {
        problem = "the text is not UTF-8";
        return std::nullopt;
    }
    for (char32_t cp : *code_points) {
        // Handled ahead of the general table: FF looks like a blank in an editor, so the catalogue
        // writes it with a visible sign.
        if (cp == U'\u237D') {
            out.push_back(char(0xFF));
            continue;
        }
        auto code = platform::text::Unicode_To_Cp437(cp);
        // Codes below 20h are refused along with characters that have none, so a converted text
        // holds no control codes.
        if (!code || *code < 0x20) {
            problem = "a character of the text has no code page 437 code";
            return std::nullopt;
        }
        out.push_back(char(*code));
    }
    return out;
}

// Removes blanks and tabs only, and gives an empty text when there is nothing else.
std::string trim(std::string_view s) {
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

// The line without its comment: ';' outside double quotes starts one.
std::string withoutComment(const std::string& line) {
    // Each quote flips the state and there is no escape. In "a;b" ; note the first semicolon stays
    // and the second starts the comment; a quote left open protects the rest of the line.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ';' && !quoted) return line.substr(0, i);
    }
    return line;
}

// Three digits at most keep the value within 0..999, so it can't overflow, and a sign is refused,
// so it is never negative. On failure value may already hold the digits read so far.
bool number(const std::string& word, int& value) {
    if (word.empty() || word.size() > 3) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

void parseField(int lineNo, const std::string& text, Form& form) {
    // Eight numbers, then optionally two numbers and a quoted label.
    std::string rest = text;
    std::string labelPart;
    // Everything from the first quote on is the label, so blanks and digits in it are not read as
    // numbers.
    if (auto q = rest.find('"'); q != std::string::npos) {
        labelPart = trim(rest.substr(q));
        rest = rest.substr(0, q);
    }
    std::istringstream words(rest);
    std::vector<int> values;
    std::string word;
    while (words >> word) {
        int v = 0;
        if (!number(word, v)) throw Failure{lineNo, "'" + shown(word) + "' is not a number"};
        values.push_back(v);
    }
    Field f;
    f.line = lineNo;
    if (values.size() != 8 && values.size() != 10)
        throw Failure{lineNo,
                      "a field line is ID Up Down Left Right X Y Width, then LabelX LabelY \"Label\" or nothing"};
    // Both sides must agree: two extra numbers without a label are refused, and so is a label
    // without its two numbers.
    if ((values.size() == 10) != !labelPart.empty())
        throw Failure{lineNo, "a label needs its column, its row and its text in double quotes"};
    f.id = values[0], f.up = values[1], f.down = values[2], f.left = values[3], f.right = values[4];
    f.x = values[5], f.y = values[6], f.width = values[7];
    if (values.size() == 10) {
        auto text = quotedText(labelPart);
        // Also catches text after the closing quote, as the last character is then no longer a
        // quote.
        if (!text) throw Failure{lineNo, "the label is not in double quotes"};
        std::string problem;
        auto cp437 = toCp437(*text, problem);
        if (!cp437) throw Failure{lineNo, problem};
        // An empty label would claim no cells in checkFields and so pass the overlap test
        // unnoticed.
        if (cp437->empty()) throw Failure{lineNo, "the label is empty"};
        // One byte per character after the conversion, so the size of the text is its width on the
        // screen.
        f.label = Label{values[8], values[9], *cp437};
    }
    form.fields.push_back(f);
}

std::vector<Form> parse(std::istream& in) {
    std::vector<Form> forms;
    std::string line;
    int lineNo = 0;
    while (generator::readLine(in, line, lineNo)) {
        std::string text = trim(withoutComment(line));
        if (text.empty()) continue;
        if (text.front() == '[') {
            // The size test refuses [], which has both brackets but no name.
            if (text.back() != ']' || text.size() < 3) throw Failure{lineNo, "a form starts with [name]"};
            Form form;
            form.line = lineNo;
            form.name = text.substr(1, text.size() - 2);
            for (const Form& other : forms)
                if (other.name == form.name) throw Failure{lineNo, "form '" + shown(form.name) + "' appears twice"};
            forms.push_back(form);
            continue;
        }
        if (forms.empty()) throw Failure{lineNo, "a setting or field before the first [form]"};
        // Points into the vector, so it holds for this line only: the next header's push_back may
        // move the forms.
        Form& form = forms.back();
        if (text.front() >= '0' && text.front() <= '9') {
            // Own fields and borrowed ones exclude each other. This catches fields that come after
            // the "fields like" line, and the test in that branch catches the other order.
            if (!form.fieldsLike.empty()) throw Failure{lineNo, "a form with \"fields like\" has no fields of its own"};
            parseField(lineNo, text, form);
            continue;
        }
        std::istringstream words(text);
        std::string key;
        words >> key;
        // The rest of the line as it is, not the next word, so a quoted value keeps the blanks
        // inside it.
        std::string value = trim(text.substr(key.size()));
        if (key == "fields") {
            std::istringstream v(value);
            std::string like, name, extra;
            v >> like >> name;
            // Exactly two words may follow: a third one makes the last read succeed and the line
            // is refused.
            if (like != "like" || name.empty() || (v >> extra)) throw Failure{lineNo, "expected: fields like <form>"};
            if (!form.fields.empty()) throw Failure{lineNo, "a form with fields of its own cannot take another's"};
            form.fieldsLike = name;
            form.fieldsLikeLine = lineNo;
            continue;
        }
        static const char* const Keys[] = {"definition", "id", "background", "prefix", "suffix", "key-hook"};
        bool known = false;
        for (const char* k : Keys) known = known || key == k;
        if (!known) throw Failure{lineNo, "unknown setting '" + shown(key) + "'"};
        if (form.settings.count(key)) throw Failure{lineNo, "setting '" + key + "' given twice"};
        if (value.empty()) throw Failure{lineNo, "setting '" + key + "' has no value"};
        // The line is kept beside the value so that check can point at the setting and not just at
        // the form.
        form.settings[key] = {lineNo, value};
    }
    if (forms.empty()) throw Failure{lineNo, "no forms"};
    return forms;
}
// A missing setting has no line of its own, so the form's header line is reported. The reference
// points into the form and lives as long as its entry.
const std::string& requiredSetting(const Form& form, const std::string& key) {
    auto it = form.settings.find(key);
    if (it == form.settings.end()) throw Failure{form.line, "form '" + shown(form.name) + "' has no " + key};
    return it->second.second;
}

// Call it only once requiredSetting has found the key: at() throws another exception than Failure
// for a missing one, and readCatalogue doesn't catch that.
int settingLine(const Form& form, const std::string& key) { return form.settings.at(key).first; }

void checkIdentifier(const Form& form, const std::string& key) {
    if (!generator::isIdentifier(requiredSetting(form, key)))
        throw Failure{settingLine(form, key), key + " must be a C++ name"};
}

// The cells each label and box takes on the screen: nothing may overlap.
void checkFields(const Form& form) {
    const auto& fields = form.fields;
    int n = int(fields.size());
    if (n == 0) throw Failure{form.line, "form '" + shown(form.name) + "' has no fields"};
    // Index 40 is the forty-first field, the first one too many.
    if (n > MaxFields) throw Failure{fields[MaxFields].line, "more than 40 fields"};
    // Indexed by row and column from 1. A cell holds the line number of what took it, so an
    // overlap can name both lines; 0 is free.
    std::vector<std::vector<int>> used(Rows + 1, std::vector<int>(Columns + 2, 0));
    // Claims the cells x1 to x2, both included. The bounds are tested first, as they keep the
    // indexes inside the grid.
    auto take = [&](int line, int y, int x1, int x2, const char* what) {
        if (y < 1 || y > Rows || x1 < 1 || x2 > Columns)
            throw Failure{line, std::string(what) + " does not fit on the 80x25 screen"};
        for (int x = x1; x <= x2; ++x) {
            if (used[y][x])
                throw Failure{line, std::string(what) + " overlaps what line " + std::to_string(used[y][x]) +
                                        " puts at column " + std::to_string(x) + ", row " + std::to_string(y)};
            used[y][x] = line;
        }
    };
    for (int i = 0; i < n; ++i) {
        const Field& f = fields[i];
        // With the IDs in unbroken order, a neighbour is known to exist when it is no greater than
        // the number of fields.
        if (f.id != i + 1)
            throw Failure{f.line, "field IDs run 1, 2, 3... in order; expected " + std::to_string(i + 1)};
        // Only the upper bound needs a test, as number gives no negative values; 0 passes and
        // stands for no neighbour.
        for (int neighbour : {f.up, f.down, f.left, f.right})
            if (neighbour > n)
                throw Failure{f.line, "neighbour " + std::to_string(neighbour) + " is not a field of this form"};
        // A field at X 10 with width 5 takes columns 9 to 15: its five positions are 10 to 14,
        // with a bracket on each side.
        if (f.width < 1 || f.width > MaxWidth) throw Failure{f.line, "the width must be 1..80"};
        // The box: '[' before the first input position, ']' after the last.
        take(f.line, f.y, f.x - 1, f.x + f.width, "the field's box");
        // Claimed after the box, so a label that runs into its own field is refused as well.
        if (f.label) take(f.line, f.label->y, f.label->x, f.label->x + int(f.label->text.size()) - 1, "the label");
        if (i == 0 && !f.label) throw Failure{f.line, "the first field needs a label"};
    }
}
void check(const std::vector<Form>& forms) {
    for (const Form& form : forms) {
        checkIdentifier(form, "definition");
        checkIdentifier(form, "id");
        checkIdentifier(form, "background");
        const std::string& hook = requiredSetting(form, "key-hook");
        if (hook != "null" && hook != "kept") throw Failure{settingLine(form, "key-hook"), "key-hook is null or kept"};
        int prefix = 0;
        if (!number(requiredSetting(form, "prefix"), prefix) || prefix < 1 || prefix > 8)
            throw Failure{settingLine(form, "prefix"), "prefix must be 1..8"};
        auto suffix = quotedText(requiredSetting(form, "suffix"));
        if (!suffix) throw Failure{settingLine(form, "suffix"), "the suffix goes in double quotes"};
        // A DOS name: at most 8 characters before the dot, 3 after it.
        auto dot = suffix->find('.');
        // The missing dot is tested first because the other conditions calculate with its
        // position. Prefix 5 with the suffix "INF.APP" gives 5 + 3 = 8 characters and passes;
        // prefix 6 would give 9 and fail.
        if (dot == std::string::npos || suffix->size() - dot - 1 > 3 || suffix->size() - dot - 1 == 0 ||
            prefix + int(dot) > 8 || suffix->find_first_of(" \"*+,/:;<=>?[\\]|") != std::string::npos ||
            suffix->find('.', dot + 1) != std::string::npos)
            throw Failure{settingLine(form, "suffix"), "prefix and suffix do not make a DOS file name (8 + 3)"};
        // The form named must have fields of its own, so a form can't name itself and no chains or
        // rings arise. Its fields are checked in its own turn of the loop.
        if (!form.fieldsLike.empty()) {
            bool found = false;
            for (const Form& other : forms)
                found = found || (other.name == form.fieldsLike && other.fieldsLike.empty());
            if (!found)
                throw Failure{form.fieldsLikeLine, "no form '" + shown(form.fieldsLike) + "' with fields of its own"};
        } else {
            checkFields(form);
        }
    }
}

}  // namespace

// The error is written only when the result is nullopt; on success it keeps what the caller had in
// it.
std::optional<std::vector<Form>> readCatalogue(std::istream& in, const std::string& path, std::string& error) {
    try {
        std::vector<Form> forms = parse(in);
        check(forms);
        return forms;
    } catch (const Failure& failure) {
        error = generator::errorAt(path, failure.line) + failure.message;
        return std::nullopt;
    }
}

// Meant for forms that readCatalogue returned, as at() throws for a missing key. The value is as
// written, so the suffix still has its quotes, which quotedText takes off.
const std::string& setting(const Form& form, const std::string& key) { return form.settings.at(key).second; }

}  // namespace generator::catalogue
