// The five form definitions as the catalogue gives them: field counts,
// file-name parts, key hooks, and every field's place, width, neighbours
// and label, held against the layout written out once more here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/forms.h"

namespace forms {
namespace {

// Holds the five form definitions against tables written out by hand, so that a slip in a
// definition shows up as a mismatch. The position of an entry in a table is its field's id less
// one, and a null label means the field adds no entry to the form's label list. The tables are
// built from shared parts, and one list of expectations ties each table to its form. The tests
// loop over that list, checking the settings first, then places and labels, then neighbours, and
// last the two forms that share a table.
struct Place {
    int x, y, width;
    const char* label;  // nullptr: shares the label of the field before
    int label_x, label_y;
};

// Must stay above the tables that join it: objects in one source file are initialised in order of
// definition, and Join copies the contents at that moment.
const std::vector<Place> Personal = {
    {15, 9, 21, "Handle", 1, 9},      {15, 10, 21, "Affiliations", 1, 10}, {15, 11, 21, "City, ST.", 1, 11},
    {15, 12, 21, "Real Name", 1, 12}, {15, 13, 21, "Voice Number", 1, 13},
};
const std::vector<Place> Modems = {
    {64, 9, 15, "# of Modems/Speeds", 40, 9},       {64, 10, 15, "Age/Years Modeming", 40, 10},
    {64, 11, 15, "Avg Time/Week Modeming", 40, 11}, {64, 12, 15, "Call Out Every X days", 40, 12},
    {64, 13, 15, "Avg Megs/Week Moved", 40, 13},
};

// The order of the parts decides the field ids. With Personal first, its five entries are fields 1
// to 5 and the next part starts at 6.
std::vector<Place> Join(std::initializer_list<std::vector<Place>> parts) {
    std::vector<Place> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Three boxes side by side on row y, covering columns 4-26, 30-52 and 56-78. Only the first
// carries the label, so a row adds three fields but one label.
std::vector<Place> Three(int y, const char* label, int label_y) {
    return {{4, y, 23, label, 1, label_y}, {30, y, 23, nullptr, 0, 0}, {56, y, 23, nullptr, 0, 0}};
}

const std::vector<Place> CoderPlaces = Join({Personal,
                                             {{58, 9, 21, "Years Coding", 44, 9},
                                              {58, 10, 21, "Exp. Programming", 40, 10},
                                              {58, 11, 21, "Years Using PPL", 41, 11},
                                              {58, 12, 21, "Hours/Day Coding", 40, 12},
                                              {58, 13, 21, "Basiclly I Code", 41, 13},
                                              {4, 17, 75, "List Your 3 Best Programming Languages :", 1, 16},
                                              {4, 20, 75, "Last Time You Coded a PPE :", 1, 19},
                                              {4, 23, 75, "Have You Ever Released a PPE :", 1, 22}}});
// Ids run 1-5, 6-10, 11-13, 14-16 and 17-19, which gives the 19 fields expected below.
const std::vector<Place> CourierPlaces =
    Join({Personal, Modems, Three(17, "List 3 Well Known User Refs :", 16),
          Three(20, "List the 3 Best Boards You're On :", 19), Three(23, "List Your 3 Newest Warez\377:", 22)});
// The last part is two full-width rows under one label, fields 17 and 18.
const std::vector<Place> MemberPlaces =
    Join({Personal,
          Modems,
          Three(16, "List 3 Well Known User Refs :", 15),
          Three(19, "List the 3 Best Boards You're On :", 18),
          {{4, 22, 75, "What Can You Do For ZOR\377?", 1, 21}, {4, 23, 75, nullptr, 0, 0}}});
// Serves two forms, so a change here must hold for both.
const std::vector<Place> DistroPlaces = {
    {36, 9, 21, "Handle", 22, 9},        {36, 10, 21, "Affiliations", 22, 10},  {36, 11, 21, "City, ST.", 22, 11},
    {36, 12, 21, "Real Name", 22, 12},   {36, 13, 21, "Voice Number", 22, 13},  {18, 17, 62, "Name/Nodes/NUP", 2, 17},
    {18, 18, 62, "Affiliations", 4, 18}, {18, 19, 62, "Node Number[s]", 2, 19}, {18, 20, 62, "Software/Yrs Up", 1, 20},
    {18, 21, 12, "HD\377Space", 8, 21},  {45, 21, 9, "Total Users", 32, 21},    {71, 21, 9, "Avg Calls/Day", 56, 21},
    {18, 22, 12, "Tape Backup", 5, 22},  {45, 22, 9, "Local Users", 32, 22},    {71, 22, 9, "Avg Ul's/Day", 57, 22},
};

struct Expected {
    const char* name;
    const FormDefinition* form;
    FormId id;
    // Written by hand as well as implied by the table; both are compared with the size of Fields,
    // so a new field needs both changed.
    int count;
    // Four characters go with a four-character stem such as "-cod"; "-hq" is one shorter and
    // leaves room for five.
    int prefix;
    const char* suffix;
    bool null_hook;
    const ScreenImage* background;
    const std::vector<Place>* places;
};

const Expected AllForms[] = {
    {"coder", &CoderForm, FormId::Coder, 13, 4, "-cod.zor", true, &CoderScreen, &CoderPlaces},
    {"courier", &CourierForm, FormId::Courier, 19, 4, "-cou.zor", false, &CourierScreen, &CourierPlaces},
    {"member", &MemberForm, FormId::Member, 18, 4, "-mem.zor", false, &MemberScreen, &MemberPlaces},
    {"distro", &DistroForm, FormId::Distro, 15, 4, "-dis.zor", false, &DistroScreen, &DistroPlaces},
    {"hq", &HqForm, FormId::Hq, 15, 5, "-hq.zor", false, &DistroScreen, &DistroPlaces},
};

TEST(FormCatalogue, EachFormHasItsCountFileNamePartsKeyHookAndBackground) {
    for (const Expected& e : AllForms) {
        SCOPED_TRACE(e.name);
        const FormDefinition& f = *e.form;
        EXPECT_EQ(f.Id, e.id);
        // Compares addresses: the lookup by id must hand back the very same object, not an equal
        // copy.
        EXPECT_EQ(&Form_Definition(e.id), e.form);
        EXPECT_EQ(f.FieldCount, e.count);
        EXPECT_EQ(f.Fields.size(), std::size_t(e.count));
        EXPECT_EQ(f.PrefixLength, e.prefix);
        EXPECT_EQ(f.Suffix, e.suffix);
        EXPECT_EQ(f.InstallsNullKeyHook, e.null_hook);
        EXPECT_EQ(f.Background, e.background);
        // The prefix and the suffix before its dot make at most 8 characters.
        EXPECT_LE(f.PrefixLength + f.Suffix.find('.'), 8u);
    }
}

TEST(FormCatalogue, EveryFieldHasItsPlaceWidthAndLabel) {
    for (const Expected& e : AllForms) {
        const FormDefinition& f = *e.form;
        // Fatal, because the loop below indexes Fields by the table's size.
        ASSERT_EQ(f.Fields.size(), e.places->size()) << e.name;
        // Runs separately from the field index, since not every field has a label. In the courier
        // form field 11 takes label 10, fields 12 and 13 take none, and field 14 takes label 11.
        std::size_t label = 0;
        for (std::size_t i = 0; i < e.places->size(); ++i) {
            SCOPED_TRACE(std::string(e.name) + " field " + std::to_string(i + 1));
            const Place& p = (*e.places)[i];
            const FieldDefinition& d = f.Fields[i];
            EXPECT_EQ(d.Id, i + 1);
            EXPECT_EQ(d.X, p.x);
            EXPECT_EQ(d.Y, p.y);
            EXPECT_EQ(d.Picture, std::string(std::size_t(p.width), '*'));
            if (!p.label) continue;
            ASSERT_LT(label, f.Labels.size());
            const FormLabel& l = f.Labels[label++];
            EXPECT_EQ(l.Field, i + 1);
            EXPECT_EQ(l.Text, p.label);
            EXPECT_EQ(l.X, p.label_x);
            EXPECT_EQ(l.Y, p.label_y);
        }
        // Catches labels left over in the definition after the last expected one.
        EXPECT_EQ(label, f.Labels.size()) << e.name;
    }
}

TEST(FormCatalogue, TheNeighboursFollowTheFieldOrderAndWrapAround) {
    for (const Expected& e : AllForms) {
        int n = e.count;
        for (const FieldDefinition& d : e.form->Fields) {
            // With 13 fields, field 1 has 13 before it and 2 after it, while field 13 has 12
            // before it and 1 after it.
            int previous = d.Id == 1 ? n : d.Id - 1, next = d.Id == n ? 1 : d.Id + 1;
            EXPECT_EQ(d.Up, previous) << e.name << " field " << int(d.Id);
            EXPECT_EQ(d.Left, previous) << e.name << " field " << int(d.Id);
            EXPECT_EQ(d.Down, next) << e.name << " field " << int(d.Id);
            EXPECT_EQ(d.Right, next) << e.name << " field " << int(d.Id);
        }
    }
}

// Labels are not compared here; the place test already holds both forms to the same table.
TEST(FormCatalogue, TheHqFormHasTheDistroFieldsIdForId) {
    ASSERT_EQ(HqForm.Fields.size(), DistroForm.Fields.size());
    for (std::size_t i = 0; i < HqForm.Fields.size(); ++i) {
        const FieldDefinition &a = HqForm.Fields[i], &b = DistroForm.Fields[i];
        EXPECT_TRUE(a.Id == b.Id && a.Up == b.Up && a.Down == b.Down && a.Left == b.Left && a.Right == b.Right &&
                    a.X == b.X && a.Y == b.Y && a.Picture == b.Picture)
            << "field " << i + 1;
    }
}

}  // namespace
}  // namespace forms
