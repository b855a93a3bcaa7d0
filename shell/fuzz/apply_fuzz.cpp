// Fuzz target: the whole of apply on the headless front end, driven by any
// stream of BIOS keys, mouse moves and button changes on the virtual clock
// (so that no run can hang on a wait).
//
// What must hold:
// - nothing crashes, nothing is reported by the sanitizers;
// - at every moment the program waits or delays, each bound field of the
//   field engine keeps its invariants: at most 80 input positions, a text
//   no longer than them, the edit position within the text and the field,
//   the cursor on the screen column of that input position;
// - every file the run leaves is an application file of one of the forms,
//   named by a prefix of at most the form's length without the characters a
//   DOS name cannot hold, with exactly its form's number of lines, each
//   ended by CR LF, no longer than its field and without control
//   characters; no temporary file is left;
// - under saving faults planted during the run (a read-only folder, a
//   full disk, a FIFO or a link at a file's name, a read-only earlier
//   file) a save is refused and the form kept: the program ends with no
//   run-time error, and what was planted is there as it was;
// - the program either waits for input when the input runs out, or ends
//   with one of its exit statuses (0, or 255 after Ctrl-Break; 10, a
//   field-engine error, would mean the heap ran dry over the form runs);
//   it never keeps running long after the last input (a button still
//   held at the end is let go after the last event: held, it would read
//   as a click every 200 ms until the time limit).
//
// One front end and one machine serve every input: the machine is reset
// for each run, not made anew, and the front end keeps no timeline.  Each
// event is one call on the virtual clock (the look at the fields, then the
// event); what the events were is written out only for a fault or with
// APPLY_FUZZ_SHOW, and the folder is mended only after a run that planted
// a fault.  The checks carry no coverage hooks: the fuzzer is led by the
// program's branches, not its own.
//
// With APPLY_FUZZ_SHOW set, each input's events, its end and the files it
// saved are written to stderr.
//
// Input, read from the front: a byte of options (bit 0 a mouse driver, bit 1
// the first event after the intro), then events, each a byte of kind and
// time step and one to three bytes of what it is:
//   kind bits 7-6 = 3: a pause of 200 ms times bits 3-0, else 1 + 8 times
//   bits 3-0 ms; bits 5-4: 0 or 1 a key (a named key the program acts on,
//   or the next byte as a character), 2 any BIOS word (scan, character),
//   3 the mouse (a move by two signed bytes, buttons, or Ctrl-Break), or
//   with a byte of 70h..7Eh a saving fault (its low bits, SaveFault).
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fields/fields.h"
#include "forms/forms.h"
#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/key_names.h"
#include "platform/pc/machine.h"
#include "platform/pc/text_codec.h"
#include "platform/run_time/program.h"
#include "platform/run_time/text_file.h"
#include "shell/apply.h"

// The checks and the harness get no coverage feedback: their branches
// are the fuzzer's, not the program's.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

namespace {

namespace fs = std::filesystem;
using platform::ByteString;

// What the run's events say, written out only when shown (with a fault,
// or with APPLY_FUZZ_SHOW).
std::string Describe_Events();

[[noreturn]] NO_COVERAGE void Fail(const std::string& what) {
    std::fprintf(stderr, "apply fault: %s\nevents: %s\n", what.c_str(), Describe_Events().c_str());
    std::abort();
}

// The keys the program acts on, and some it does not.
const char* const kNamedKeys[] = {
    "Enter",    "Esc",     "Tab",       "Shift-Tab", "Up", "Down",  "Left",  "Right", "Home",      "End",
    "Ins",      "Del",     "Backspace", "F10",       "F1", "Alt-X", "Alt-E", "Alt-D", "Ctrl-Left", "Ctrl-Right",
    "Ctrl-F11", "Alt-F12", "PgUp",      "PgDn",      "C",  "O",     "M",     "P",     "D",         "H",
    "c",        "h",       "y",         "Y",         "n",  "x",     "1",     "Space",
};

// The input positions of each field's picture, counted again only when
// the picture is not the one counted last.
struct CountedPicture {
    ByteString picture;
    std::uint8_t count = 0;
    bool counted = false;
};
CountedPicture g_counted[256];

NO_COVERAGE std::uint8_t Input_Positions(std::uint8_t id, const ByteString& picture) {
    CountedPicture& c = g_counted[id];
    if (!c.counted || c.picture != picture) {
        c.picture = picture;
        c.count = fields::Count_Input_Positions(picture);
        c.counted = true;
    }
    return c.count;
}

NO_COVERAGE void Check_Fields(std::uint64_t now_us) {
    if (!fields::EngineReady || fields::Table == nullptr) return;
    for (std::uint8_t id = 1; id <= fields::Table->Count; ++id) {
        const fields::FieldRecord* f = fields::Field_At(id);
        if (f == nullptr) Fail("field " + std::to_string(id) + " of the table has no record");
        if (f->Kind != 1) continue;
        const auto at = [&] {
            return " (field " + std::to_string(id) + " at " + std::to_string(now_us / 1000) + " ms)";
        };
        const std::size_t length = f->EditText.Length();
        if (f->InputLength > fields::MaxFieldText) Fail("more than 80 input positions" + at());
        if (f->InputLength != Input_Positions(id, f->Picture)) Fail("input positions miscounted" + at());
        if (length > f->InputLength) Fail("text longer than the field" + at());
        const std::size_t highest = std::min<std::size_t>(length + 1, f->InputLength);
        if (f->EditPos < 1 || f->EditPos > std::max<std::size_t>(highest, 1)) {
            Fail("edit position " + std::to_string(f->EditPos) + " outside 1.." + std::to_string(highest) + at());
        }
        if (f->InputLength > 0 && f->CursorColumn != fields::Input_Column(*f, f->EditPos)) {
            Fail("cursor column " + std::to_string(f->CursorColumn) + " is not that of input position " +
                 std::to_string(f->EditPos) + at());
        }
    }
}

NO_COVERAGE const forms::FormDefinition* Form_With_Suffix(const std::string& name) {
    for (auto id : {forms::FormId::Coder, forms::FormId::Courier, forms::FormId::Member, forms::FormId::Distro,
                    forms::FormId::Hq}) {
        const forms::FormDefinition& form = forms::Form_Definition(id);
        const std::string suffix(form.Suffix);
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return &form;
        }
    }
    return nullptr;
}

// The name's prefix, back in code page 437: at most the form's prefix
// length, none of the characters a DOS file name cannot hold.
NO_COVERAGE void Check_Name(const std::string& name, const forms::FormDefinition& form) {
    const std::string host = name.substr(0, name.size() - form.Suffix.size());
    std::size_t characters = 0;
    for (std::size_t i = 0; i < host.size(); ++characters) {
        const platform::text::Utf8Char c = platform::text::Decode_Utf8(std::string_view(host).substr(i));
        if (c.status != platform::text::Utf8Char::Ok) Fail(name + ": a name that is not UTF-8");
        i += c.length;
        const std::optional<std::uint8_t> code = platform::text::Unicode_To_Cp437(c.code_point);
        if (!code) Fail(name + ": a name character that is not code page 437");
        if (*code <= ' ' || forms::NotInFileNames.find(char(*code)) != std::string_view::npos) {
            Fail(name + ": a character a DOS name cannot hold");
        }
    }
    if (characters > form.PrefixLength) Fail(name + ": a prefix longer than the form's");
}

// What a saving fault put in the folder (further down).
bool Is_Planted(const fs::path& path);

NO_COVERAGE void Check_Files(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (Is_Planted(entry.path())) continue;
        const forms::FormDefinition* form = Form_With_Suffix(name);
        if (!form || !entry.is_regular_file()) Fail("a file of no form left behind: " + name);
        Check_Name(name, *form);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        int lines = 0;
        while (start < content.size()) {
            const std::size_t end = content.find("\r\n", start);
            if (end == std::string::npos) Fail(name + ": a line without CR LF");
            ++lines;
            if (lines > form->FieldCount) Fail(name + ": more lines than the form has fields");
            const std::string_view line(content.data() + start, end - start);
            if (line.size() > form->Fields[std::size_t(lines - 1)].Picture.size()) {
                Fail(name + ": line " + std::to_string(lines) + " longer than its field");
            }
            for (char c : line) {
                if (static_cast<unsigned char>(c) < 0x20)
                    Fail(name + ": a control character in line " + std::to_string(lines));
            }
            start = end + 2;
        }
        if (lines != form->FieldCount) {
            Fail(name + ": " + std::to_string(lines) + " lines for " + std::to_string(form->FieldCount) + " fields");
        }
    }
}

fs::path g_folder;

// The input's bytes in order; zeros once they run out.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Left() const { return at_ < size_; }
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    int Signed(int limit) { return int(std::int8_t(Next())) * limit / 128; }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

// ----- saving faults, planted at moments of the run -----
//
// A fault event (a mouse byte of 70h..7Eh) sets one up for the names the
// handle typed so far gives in the five forms: the folder read-only, the
// disk full, a FIFO or a link at a name (to a device, into a missing
// folder), a read-only earlier file; or mends the folder and the disk.
// What is planted must be there as it was at the end of the run, a save
// refused for it must leave the form running (no run-time error ends the
// program), and no temporary file may be left.
enum class SaveFault : std::uint8_t {
    ReadOnlyFolder,
    FullDisk,
    Fifo,
    LinkToDevice,
    LinkIntoNowhere,
    ReadOnlyFile,
    Mend,
    Count
};

struct Planted {
    fs::path path;
    std::string what;  // "fifo", "link:<target>", or a file's contents
};

// The size of the folder's small disk.
constexpr const char* kDiskSize = "size=4m";

struct SaveFaults {
    bool small_disk = false;  // the folder is a small disk (tmpfs) of its own
    bool faulted = false;     // a fault event ran since the last Clear
    std::vector<Planted> planted;

    // The folder writable and the disk with room again; what was planted
    // stays.
    NO_COVERAGE void Mend() {
        if (small_disk) ::mount(nullptr, g_folder.c_str(), nullptr, MS_REMOUNT, kDiskSize);
        ::chmod(g_folder.c_str(), 0700);
        std::error_code ignored;
        fs::remove(g_folder / "filler", ignored);
    }
    // After a run with fault events: the folder as it was before them.
    NO_COVERAGE void Mend_If_Faulted() {
        if (faulted) Mend();
    }
    NO_COVERAGE void Clear() {
        Mend_If_Faulted();
        faulted = false;
        planted.clear();
    }
    NO_COVERAGE bool Is_Planted(const fs::path& path) const {
        if (path.filename() == "filler") return true;
        for (const Planted& p : planted)
            if (p.path == path) return true;
        return false;
    }

    // The names the current handle gives: where a save would go.
    NO_COVERAGE static std::vector<fs::path> Targets() {
        ByteString handle;
        if (fields::EngineReady && fields::Table && fields::Table->Count > 0)
            if (const fields::FieldRecord* f = fields::Field_At(1)) handle = f->EditText;
        std::vector<fs::path> names;
        for (auto id : {forms::FormId::Coder, forms::FormId::Courier, forms::FormId::Member, forms::FormId::Distro,
                        forms::FormId::Hq})
            names.push_back(g_folder /
                            platform::Host_File_Name(forms::Application_File_Name(forms::Form_Definition(id), handle)));
        return names;
    }

    NO_COVERAGE void Plant(SaveFault fault) {
        faulted = true;
        std::error_code ignored;
        switch (fault) {
            case SaveFault::ReadOnlyFolder:
                // Root writes in any folder: for root the disk goes read-only.
                ::chmod(g_folder.c_str(), 0500);
                if (small_disk) ::mount(nullptr, g_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
                return;
            case SaveFault::FullDisk: {
                if (!small_disk) return;
                // A byte of filler, and the disk made as small as the pages
                // in use: every write that needs a page more fails, as on a
                // disk filled to the last page (and without writing it full).
                int fd = ::open((g_folder / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
                if (fd < 0) return;
                [[maybe_unused]] const ssize_t written = ::write(fd, "f", 1);
                ::close(fd);
                struct statfs disk;
                if (::statfs(g_folder.c_str(), &disk) != 0) return;
                const unsigned long long used = (disk.f_blocks - disk.f_bfree) * (unsigned long long)disk.f_bsize;
                // (A size of 0 would be no limit; the filler holds a page.)
                if (used == 0) return;
                ::mount(nullptr, g_folder.c_str(), nullptr, MS_REMOUNT, ("size=" + std::to_string(used)).c_str());
                return;
            }
            case SaveFault::Mend:
                Mend();
                return;
            default:
                break;
        }
        for (const fs::path& name : Targets()) {
            if (fs::exists(fs::symlink_status(name, ignored))) {
                // An earlier file of the name becomes read-only, as it is.
                if (fault != SaveFault::ReadOnlyFile || !fs::is_regular_file(fs::symlink_status(name))) continue;
                if (::chmod(name.c_str(), 0444) == 0) planted.push_back({name, Contents_Of(name)});
                continue;
            }
            bool made = false;
            std::string what;
            switch (fault) {
                case SaveFault::Fifo:
                    what = "fifo";
                    made = ::mkfifo(name.c_str(), 0600) == 0;
                    break;
                case SaveFault::LinkToDevice:
                case SaveFault::LinkIntoNowhere: {
                    const std::string to = fault == SaveFault::LinkToDevice ? "/dev/null" : "gone/answers";
                    what = "link:" + to;
                    made = ::symlink(to.c_str(), name.c_str()) == 0;
                    break;
                }
                case SaveFault::ReadOnlyFile: {
                    std::ofstream(name, std::ios::binary) << "earlier\r\n";
                    made = ::chmod(name.c_str(), 0444) == 0;
                    // On a full disk the file may hold less than was written:
                    // what it holds is what must stay.
                    what = Contents_Of(name);
                    break;
                }
                default:
                    break;
            }
            if (made) planted.push_back({name, what});
        }
    }

    NO_COVERAGE static std::string Contents_Of(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Everything planted is as it was.
    NO_COVERAGE void Check() const {
        std::error_code ignored;
        for (const Planted& p : planted) {
            const fs::file_status status = fs::symlink_status(p.path, ignored);
            const std::string name = p.path.filename().string();
            if (p.what == "fifo") {
                if (!fs::is_fifo(status)) Fail(name + ": the FIFO there was replaced");
            } else if (p.what.rfind("link:", 0) == 0) {
                if (!fs::is_symlink(status) || fs::read_symlink(p.path, ignored) != p.what.substr(5))
                    Fail(name + ": the link there was replaced");
            } else if (!fs::is_regular_file(status) || Contents_Of(p.path) != p.what) {
                Fail(name + ": the read-only earlier file was changed");
            }
        }
    }
};

SaveFaults g_faults;

NO_COVERAGE bool Is_Planted(const fs::path& path) { return g_faults.Is_Planted(path); }

// ----- the input's events -----

struct Event {
    enum Kind : std::uint8_t { NamedKey, Character, Word, Move, Buttons, CtrlBreak, Fault };
    Kind kind;
    double at;                   // ms
    std::uint8_t a = 0, b = 0;   // scan and character (keys), the buttons, the fault
    std::uint8_t typed = 0;      // the character asked for (Character)
    int dx = 0, dy = 0;          // a move
    const char* name = nullptr;  // a named key
};
std::vector<Event> g_events;

NO_COVERAGE std::string Describe_Events() {
    std::string what;
    for (const Event& e : g_events) {
        switch (e.kind) {
            case Event::NamedKey:
                what += e.name;
                break;
            case Event::Character:
                what += "char " + std::to_string(e.typed);
                break;
            case Event::Word:
                what += "word " + std::to_string(e.a) + "/" + std::to_string(e.b);
                break;
            case Event::Move:
                what += "move " + std::to_string(e.dx) + "," + std::to_string(e.dy);
                break;
            case Event::Buttons:
                what += std::string("buttons ") + ((e.a & 1) ? "L" : "-") + ((e.a & 2) ? "R" : "-");
                break;
            case Event::CtrlBreak:
                what += "Ctrl-Break";
                break;
            case Event::Fault:
                what += "saving fault " + std::to_string(int(e.a));
                break;
        }
        what += " @" + std::to_string(int(e.at)) + "; ";
    }
    return what;
}

// An event as the machine takes it, after a look at the fields as the
// program left them.
NO_COVERAGE void Deliver(const Event& e, platform::Machine& machine, double now_ms) {
    Check_Fields(std::uint64_t(now_ms * 1000));
    switch (e.kind) {
        case Event::NamedKey:
        case Event::Character:
        case Event::Word:
            machine.Type_Key(e.a, e.b);
            break;
        case Event::Move:
            machine.Mouse_Move_By(e.dx, e.dy);
            break;
        case Event::Buttons:
            machine.Mouse_Buttons(e.a & 1, e.a & 2);
            break;
        case Event::CtrlBreak:
            machine.Press_Ctrl_Break();
            break;
        case Event::Fault:
            g_faults.Plant(SaveFault(e.a));
            break;
    }
}

// The BIOS words of the named keys, looked up once.
const std::vector<platform::BiosKey>& Named_Key_Words() {
    static const std::vector<platform::BiosKey> words = [] {
        std::vector<platform::BiosKey> w;
        for (const char* name : kNamedKeys) {
            const std::optional<platform::BiosKey> key = platform::Key_By_Name(name);
            if (!key) std::abort();
            w.push_back(*key);
        }
        return w;
    }();
    return words;
}

}  // namespace

// The program saves in the current folder: the fuzzer runs in a fresh one
// of its own (/tmp/apply-fuzz-<pid>), removed at the end. The paths on the command line (corpus
// folders, artifact prefix) are made absolute first, and crashing inputs
// go to the folder the fuzzer was started in unless a prefix is given.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const fs::path started_in = fs::current_path();
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    bool prefix_given = false;
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            const std::string f = flag;
            if (a.rfind(f, 0) == 0) {
                prefix_given = true;
                const std::string path = a.substr(f.size());
                if (!path.empty() && path[0] != '/') a = f + (started_in / path).string();
            }
        }
        if (i > 0 && !a.empty() && a[0] != '-') a = fs::absolute(a).string();
        arguments.push_back(a);
    }
    if (!prefix_given) arguments.push_back("-artifact_prefix=" + started_in.string() + "/");
    for (std::string& a : arguments) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argc = int(arguments.size());
    *argv = pointers.data();

    // libFuzzer ends a timed run without the exit handlers: the folders of
    // earlier runs whose process is gone are removed here instead.
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("/tmp", ignored)) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = "apply-fuzz-";
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string pid = name.substr(prefix.size());
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (!fs::exists("/proc/" + pid, ignored)) fs::remove_all(entry.path(), ignored);
    }
    g_folder = "/tmp/apply-fuzz-" + std::to_string(::getpid());
    fs::remove_all(g_folder, ignored);
    if (!fs::create_directory(g_folder)) std::abort();
    fs::permissions(g_folder, fs::perms::owner_all);
    // Where it may (as root), the folder is a small disk of its own, in a
    // mount namespace of the process's own, which goes with the process:
    // the full-disk and read-only faults need it.
    g_faults.small_disk =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("tmpfs", g_folder.c_str(), "tmpfs", 0, (std::string(kDiskSize) + ",mode=0700").c_str()) == 0;
    fs::current_path(g_folder);
    std::atexit([] {
        std::error_code ignored;
        fs::current_path("/", ignored);
        if (g_faults.small_disk) ::umount2(g_folder.c_str(), MNT_DETACH);
        fs::remove_all(g_folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_faults.Clear();
    for (const fs::directory_entry& entry : fs::directory_iterator(g_folder)) fs::remove_all(entry.path());
    Bytes in(data, size);
    platform::HeadlessFrontEnd::Options options;
    options.timeline = false;
    const std::uint8_t flags = in.Next();
    options.mouse = flags & 1;
    // Time of the first event: after the intro, or keys typed during it.
    double at = (flags & 2) ? 1600 : (flags >> 2) * 25;

    const std::vector<platform::BiosKey>& named = Named_Key_Words();
    g_events.clear();
    bool button_held = false;  // a held button is read as a click every 200 ms
    while (in.Left() && g_events.size() < 2000) {
        const std::uint8_t kind = in.Next();
        // Most events come quickly, as typing does; some after a pause.
        at += (kind & 0xC0) == 0xC0 ? 200.0 * (kind & 0x0F) : 1 + (kind & 0x0F) * 8;
        Event e{};
        e.at = at;
        switch ((kind >> 4) & 0x03) {
            case 0:
            case 1: {  // a key the program acts on, or the key of a character
                const std::uint8_t pick = in.Next();
                if (pick < 2 * std::size(kNamedKeys)) {
                    e.kind = Event::NamedKey;
                    e.name = kNamedKeys[pick % std::size(kNamedKeys)];
                    e.a = named[pick % std::size(kNamedKeys)].scan;
                    e.b = named[pick % std::size(kNamedKeys)].character;
                } else {
                    const std::uint8_t character = in.Next();
                    const platform::BiosKey key = platform::Key_For_Character(character);
                    e.kind = Event::Character;
                    e.typed = character;
                    e.a = key.scan;
                    e.b = key.character;
                }
                break;
            }
            case 2:  // any BIOS word, extended keys among them
                e.kind = Event::Word;
                e.a = in.Next();
                e.b = in.Next();
                break;
            default: {  // the mouse: a move, the buttons; now and then Ctrl-Break
                const std::uint8_t what = in.Next();
                if (what & 0x80) {
                    e.kind = Event::Move;
                    e.dx = in.Signed(64);
                    e.dy = in.Signed(64);
                } else if (what == 0x7F) {
                    e.kind = Event::CtrlBreak;
                } else if (what >= 0x70) {
                    e.kind = Event::Fault;
                    e.a = std::uint8_t((what & 0x0F) % std::uint8_t(SaveFault::Count));
                } else {
                    e.kind = Event::Buttons;
                    e.a = what & 3;
                    button_held = e.a != 0;
                }
                break;
            }
        }
        g_events.push_back(e);
    }
    if (button_held) {
        at += 1;
        Event e{};
        e.kind = Event::Buttons;
        e.at = at;
        g_events.push_back(e);
    }

    // Every key may take a beep's 150 ms and more; past that and a minute,
    // a run with no button held must have come to wait for input.
    const double busy_limit_ms = at + 30000 + 300.0 * double(g_events.size());
    options.time_limit_us = std::uint64_t((busy_limit_ms + 30000) * 1000);
    static platform::HeadlessFrontEnd fe;
    static platform::Machine machine(fe);
    fe.Restart(options);
    for (const Event& e : g_events) fe.Call_At(e.at, [&e](platform::Machine& m) { Deliver(e, m, fe.Now_Ms()); });
    const platform::ProgramResult result = fe.Run_On(machine, shell::Apply_Main);
    Check_Fields(std::uint64_t(fe.Now_Ms() * 1000));
    if (result.input_exhausted) {
        if (fe.Now_Ms() > busy_limit_ms) {
            Fail("still busy long after the last input, never waiting for more");
        }
    } else if (result.exit_status == 10) {
        // Documented, but the forms define their fields right: only a heap
        // run dry over many form runs could raise it.
        Fail("ended with a field-engine error (exit status 10)");
    } else if (result.exit_status != 0 && result.exit_status != 255) {
        Fail("ended with exit status " + std::to_string(result.exit_status));
    }
    g_faults.Mend_If_Faulted();
    Check_Files(g_folder);
    g_faults.Check();
    if (std::getenv("APPLY_FUZZ_SHOW")) {  // for looking at one input: what it did
        std::fprintf(stderr, "events: %s\nended at %.0f ms, %s %d\n", Describe_Events().c_str(), fe.Now_Ms(),
                     result.input_exhausted ? "waiting for input" : "exit status", result.exit_status);
        for (const fs::directory_entry& entry : fs::directory_iterator(g_folder)) {
            if (!entry.is_regular_file()) {
                std::fprintf(stderr, "planted %s\n", entry.path().filename().c_str());
                continue;
            }
            std::fprintf(stderr, "saved %s (%ju bytes)\n", entry.path().filename().c_str(),
                         std::uintmax_t(entry.file_size()));
        }
        for (int y = 1; y <= 25; ++y) std::fprintf(stderr, "|%s|\n", fe.Final_Screen().Row(y).c_str());
    }
    return 0;
}
