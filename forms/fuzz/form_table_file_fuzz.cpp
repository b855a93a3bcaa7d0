// Fuzz target: the form catalogue reader (what form_table_gen builds the
// forms' tables from) on any text.
//
// What must hold:
// - nothing crashes or hangs, nothing is reported by the sanitizers;
// - a fault is reported as "<file>:<line>: error: <message>", naming one
//   of the input's lines, in printable text;
// - a comment line put before the input changes nothing but moves the
//   reported line by one; CR LF line ends read like LF;
// - a catalogue read keeps what the generator relies on: every form has
//   its six settings and either fields of its own or those of a form that
//   has them; fields numbered 1, 2, 3... with neighbours among them; each
//   box and label on the 80x25 screen, none overlapping another, labels
//   without control characters.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "forms/form_table_file.h"
#include "test_support/reader_checks.h"

namespace {

using generator::catalogue::Form;
using reader_fuzz::Fail;
using reader_fuzz::With_Crlf;

const std::string kPath = "fuzz.forms";

// The checking code gets no coverage hooks: only the reader's paths are
// worth the fuzzer's attention.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

// One stream for every read, given each text in turn (a stream made anew
// for each read costs as much as a short read).
std::optional<std::vector<Form>> Read(const std::string& text, std::string& error) {
    static std::istringstream in;
    in.clear();
    in.str(text);
    return generator::catalogue::readCatalogue(in, kPath, error);
}

// The same catalogue, line numbers aside.
NO_COVERAGE bool Same_Forms(const std::vector<Form>& a, const std::vector<Form>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].fieldsLike != b[i].fieldsLike) return false;
        if (a[i].settings.size() != b[i].settings.size() || a[i].fields.size() != b[i].fields.size()) return false;
        for (const auto& [key, value] : a[i].settings)
            if (!b[i].settings.count(key) || b[i].settings.at(key).second != value.second) return false;
        for (std::size_t f = 0; f < a[i].fields.size(); ++f) {
            const auto& x = a[i].fields[f];
            const auto& y = b[i].fields[f];
            if (x.id != y.id || x.up != y.up || x.down != y.down || x.left != y.left || x.right != y.right ||
                x.x != y.x || x.y != y.y || x.width != y.width || x.label.has_value() != y.label.has_value())
                return false;
            if (x.label && (x.label->x != y.label->x || x.label->y != y.label->y || x.label->text != y.label->text))
                return false;
        }
    }
    return true;
}

NO_COVERAGE void Check_Catalogue(const std::vector<Form>& forms) {
    if (forms.empty()) Fail("a catalogue without forms");
    for (const Form& form : forms) {
        for (const char* key : {"definition", "id", "background", "prefix", "suffix", "key-hook"})
            if (!form.settings.count(key)) Fail("form '" + form.name + "' read without its " + key);
        if (!form.fieldsLike.empty()) {
            bool found = false;
            for (const Form& other : forms)
                found = found || (other.name == form.fieldsLike && other.fieldsLike.empty() && !other.fields.empty());
            if (!found || !form.fields.empty()) Fail("form '" + form.name + "' takes the fields of no form");
            continue;
        }
        const int n = int(form.fields.size());
        if (n < 1 || n > 40) Fail("form '" + form.name + "' read with " + std::to_string(n) + " fields");
        bool taken[26][82] = {};
        auto take = [&](int y, int x1, int x2) {
            if (y < 1 || y > 25 || x1 < 1 || x2 > 80 || x1 > x2) Fail("a box or label off the screen");
            for (int x = x1; x <= x2; ++x) {
                if (taken[y][x]) Fail("two boxes or labels on one cell");
                taken[y][x] = true;
            }
        };
        for (int i = 0; i < n; ++i) {
            const auto& field = form.fields[std::size_t(i)];
            if (field.id != i + 1) Fail("field IDs out of order");
            for (int neighbour : {field.up, field.down, field.left, field.right})
                if (neighbour < 0 || neighbour > n) Fail("a neighbour outside the form");
            if (field.width < 1 || field.width > 80) Fail("a field width outside 1..80");
            take(field.y, field.x - 1, field.x + field.width);
            if (field.label) {
                if (field.label->text.empty()) Fail("an empty label");
                for (unsigned char c : field.label->text)
                    if (c < 0x20) Fail("a label with a control character");
                take(field.label->y, field.label->x, field.label->x + int(field.label->text.size()) - 1);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto forms = Read(text, error);

    std::string shifted_error;
    const std::string shifted_text = "; a comment first\n" + text;
    const auto shifted = Read(shifted_text, shifted_error);
    if (forms.has_value() != shifted.has_value() || (forms && !Same_Forms(*forms, *shifted)))
        Fail("a comment line before the input changes what it reads as", error + "\n" + shifted_error);
    std::string crlf_error;
    const auto crlf = Read(With_Crlf(text), crlf_error);
    if (text.find('\r') == std::string::npos &&
        (forms.has_value() != crlf.has_value() || (forms && !Same_Forms(*forms, *crlf)) || error != crlf_error))
        Fail("CR LF line ends read otherwise than LF", error + "\n" + crlf_error);

    if (!forms) {
        std::string message;
        const int line = reader_fuzz::Check_Report(error, kPath, text, message);
        if (reader_fuzz::Check_Report(shifted_error, kPath, shifted_text, message) != line + 1)
            Fail("the reported line does not follow the input", error + "\n" + shifted_error);
        return 0;
    }
    Check_Catalogue(*forms);
    return 0;
}
