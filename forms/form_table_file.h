// The form catalogue (.forms) read into its forms: what form_table_gen
// makes the forms' FormDefinitions from, callable from a program (its
// fuzzer) as well as from the tool.
//
// The format is described at the top of forms/form_catalogue.forms: a form
// starts with [name], then its settings (definition, id, background,
// prefix, suffix, key-hook), then either one line per field (ID Up Down
// Left Right X Y Width, and optionally LabelX LabelY "Label") or "fields
// like <form>".  The reader checks that every form is within the 80x25
// screen, its labels and boxes overlap nowhere, its neighbour links stay
// within its fields, and prefix and suffix make a DOS file name.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace generator::catalogue {

struct Label {
    int x = 0, y = 0;
    std::string text;  // code page 437 bytes
};

struct Field {
    int line = 0;
    int id = 0, up = 0, down = 0, left = 0, right = 0, x = 0, y = 0, width = 0;
    std::optional<Label> label;
};

struct Form {
    int line = 0;
    std::string name;
    std::map<std::string, std::pair<int, std::string>> settings;  // key -> (line, value)
    std::string fieldsLike;                                       // "fields like <name>"
    int fieldsLikeLine = 0;
    std::vector<Field> fields;
};

// Reads a catalogue from In, named Path in messages, and checks it: its
// forms, each with all six settings. On a fault: nothing, and Error holds
// "<path>:<line>: error: <message>".
std::optional<std::vector<Form>> readCatalogue(std::istream& in, const std::string& path, std::string& error);

// A setting of a form read by readCatalogue (which has them all).
const std::string& setting(const Form& form, const std::string& key);

// A quoted text: the characters between the first '"' and the last.
std::optional<std::string> quotedText(const std::string& s);

}  // namespace generator::catalogue
