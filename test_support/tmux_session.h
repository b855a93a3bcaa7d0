// A program binary run in a real terminal: a tmux server on a private
// socket with one 80x25 window (status line off, escape-time 10), the
// program started from a small shell script that records its pid and, once
// it ends, its exit status and the terminal's modes.  Used by the
// end-to-end tests and the benchmark; any program binary of the project
// can be driven this way.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace platform::terminal::testing {

inline std::string Shell_Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string Run_Command(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int rc = ::pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

class TmuxSession {
public:
    static bool Available() {
        int status = 0;
        Run_Command("tmux -V >/dev/null 2>&1", &status);
        return status == 0;
    }

    TmuxSession(int columns = 80, int rows = 25) : columns_(columns), rows_(rows) {
        static int counter = 0;
        name_ = "term-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        dir_ = "/tmp/" + name_;
        Run_Command("mkdir -p " + dir_);
    }
    ~TmuxSession() {
        Tmux("kill-server");
        Run_Command("rm -rf " + dir_);
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Starts Program with the environment assignments Env (such as
    // "COLORTERM=truecolor"); Output_Log, when given, receives every byte
    // the pane's program writes.  Then, when given, runs the shell commands
    // After once the modes line is out (say, a read of what the user types
    // next).
    void Start(const std::string& program, const std::string& env = "COLORTERM=truecolor", bool log_output = false,
               const std::string& after = "") {
        std::ofstream script(dir_ + "/run.sh");
        script << "sh -c 'echo $$ > " << dir_ << "/pid; date +%s%N > " << dir_ << "/started; exec \"$@\"' run env "
               << env << " " << Shell_Quote(program) << "\n"
               << "echo \"STATUS=$?\"\n"
               << "stty -a | tr ' ;' '\\n\\n' | grep -x -e '-*icanon' -e '-*echo' -e '-*isig' | tr '\\n' ' '\n"
               << "echo MODES\n"
               << after << "\n"
               << "sleep 600\n";
        script.close();
        Open_Window("sh " + dir_ + "/run.sh");
        if (log_output) Tmux("pipe-pane -o -t main " + Shell_Quote("cat >> " + Output_Log()));
    }

    // An interactive shell with job control in the window instead (prompt
    // "shell$ "), for commands typed with Type_Line.
    void Start_Shell() { Open_Window("exec env HISTFILE=/dev/null PS1='shell$ ' bash --norc --noprofile -i"); }
    // The command line that runs Program as Start does, its pid recorded.
    std::string Program_Command(const std::string& program, const std::string& env = "COLORTERM=truecolor") const {
        return "sh -c 'echo $$ > " + dir_ + "/pid; exec \"$@\"' run env " + env + " " + Shell_Quote(program);
    }
    // The shell command that prints the modes line as Start's script does.
    static std::string Modes_Command() {
        return "stty -a | tr ' ;' '\\n\\n' | grep -x -e '-*icanon' -e '-*echo' -e '-*isig' | tr '\\n' ' '; echo "
               "MO''DES";
    }
    void Type_Line(const std::string& line) {
        Tmux("send-keys -t main -l " + Shell_Quote(line));
        Tmux("send-keys -t main Enter");
    }

    std::string Output_Log() const { return dir_ + "/output"; }
    std::size_t Output_Bytes() const {
        std::ifstream f(Output_Log(), std::ios::binary | std::ios::ate);
        return f ? std::size_t(f.tellg()) : 0;
    }

    std::string Tmux(const std::string& args) const {
        return Run_Command("tmux -L " + name_ + " " + args + " 2>/dev/null");
    }
    void Send_Keys(const std::string& keys) { Tmux("send-keys -t main " + keys); }
    std::string Screen(bool escapes = false) const {
        return Tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t main");
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        std::istringstream in(Screen());
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        return rows;
    }
    std::string Display(const std::string& format) const {
        std::string s = Tmux("display -p -t main " + Shell_Quote(format));
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }

    bool Wait_For(const std::string& text, int timeout_ms = 5000) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            if (Screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The program's pid, once its script has written it.
    int Pid() const {
        for (int i = 0; i < 500; ++i) {
            std::ifstream f(dir_ + "/pid");
            int pid = 0;
            if (f >> pid) return pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    // CLOCK_REALTIME nanoseconds just before the program was started.
    long long Started_Ns() const {
        std::ifstream f(dir_ + "/started");
        long long ns = 0;
        f >> ns;
        return ns;
    }

    // After the program ended: "STATUS=n" and the terminal modes line.
    bool Wait_For_End(int timeout_ms = 5000) const { return Wait_For("MODES", timeout_ms); }
    int Exit_Status() const {
        std::string s = Screen();
        std::size_t at = s.find("STATUS=");
        return at == std::string::npos ? -1 : std::stoi(s.substr(at + 7));
    }
    std::string Modes() const {
        for (const std::string& row : Rows())
            if (row.find("MODES") != std::string::npos) return row;
        return "";
    }

private:
    void Open_Window(const std::string& command) {
        Tmux("-f /dev/null new-session -d -x " + std::to_string(columns_) + " -y " + std::to_string(rows_) +
             " -s main " + Shell_Quote(command));
        Tmux("set -g status off");
        Tmux("set -g escape-time 10");
        Tmux("resize-window -x " + std::to_string(columns_) + " -y " + std::to_string(rows_));
    }

    int columns_, rows_;
    std::string name_, dir_;
};

}  // namespace platform::terminal::testing
