// What the history binary is made of: its link map names every archive
// and archive member that went into it, and its symbol table every function
// and variable.  history is the palette fade and the platform; none of
// apply's own services may be in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Command_Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The libraries of apply's services, as the map names their archives.
const std::vector<std::string> ApplyArchives = {"libshell.a", "libforms.a",  "libfields.a",
                                                "libmenu.a",  "libscreen.a", "libvga.a"};

TEST(HistoryBuild, TheLinkMapHoldsThePaletteFadeAndNoArchiveOfApply) {
    const std::string map = Read_File(HISTORY_MAP_PATH);
    ASSERT_FALSE(map.empty()) << "no link map at " << HISTORY_MAP_PATH;
    EXPECT_NE(map.find("libpalette.a(palette.cpp.o)"), std::string::npos) << "the palette fade is linked in";
    EXPECT_NE(map.find("libhistory_viewer.a(history.cpp.o)"), std::string::npos);
    for (const std::string& archive : ApplyArchives) EXPECT_EQ(map.find(archive), std::string::npos) << archive;
    // No object of the character-set loader, wherever it might come from.
    EXPECT_EQ(map.find("char_set.cpp.o"), std::string::npos);
}

TEST(HistoryBuild, NoSymbolOfApplysServicesIsInTheBinary) {
    const std::string symbols = Command_Output("nm -C " + std::string(HISTORY_PATH) + " 2>/dev/null");
    ASSERT_NE(symbols.find("vga::Fade_In"), std::string::npos) << "nm cannot read the binary";
    for (const char* name : {"shell::", "forms::", "fields::", "menu::", "screen::", "vga::Load_Char_Set",
                             "vga::CustomGlyphs", "vga::SystemGlyphs"})
        EXPECT_EQ(symbols.find(name), std::string::npos) << name;
}

}  // namespace
