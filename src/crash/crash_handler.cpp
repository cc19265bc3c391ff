/*
 * Writes a text report when a fatal signal arrives, then starts a bash script that asks the user
 * for a description and opens a prefilled mail. install() does the preparation that may allocate:
 * it fills static buffers with path, headings, labels and script arguments, and registers
 * on_fatal_signal. The handler adds what is known only at the crash, such as signal, time and
 * backtrace, and builds its text in fixed buffers through Text. Finally it raises the signal
 * again, so the process still ends by it.
 */
#include "crash/crash_handler.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const APP_NAME = "Vantorel";
const char* const APP_VERSION = VANTOREL_VERSION;
const char* const CRASH_MAIL = VANTOREL_CRASH_MAIL;
const char* const CRASH_FILE_NAME = "/Vantorel_crash.txt";
const int MAX_FRAMES = 32;
const int SIGNALS[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL, SIGTRAP};

// Every value arrives as a positional argument, so no text of the crash or of
// the environment can become part of what bash or python3 execute.
const char* const REPORT_SCRIPT = R"(report=$1 subject=$2 title=$3 send=$4 cancel=$5 recipient=$6
[ -n "$7" ] && unset -- "$7"
description=$(zenity --text-info --editable --title="$title" --width=500 --height=250 \
    --ok-label="$send" --cancel-label="$cancel" </dev/null 2>/dev/null) || exit 0
printf '\nUser description:\n%s\n' "$description" >>"$report"
encode='import os, sys, urllib.parse
data = open(sys.argv[2], "rb").read() if sys.argv[1] == "file" else os.fsencode(sys.argv[2])
sys.stdout.write(urllib.parse.quote(data, safe="/"))'
subject_q=$(python3 -c "$encode" text "$subject" 2>/dev/null)
body_q=$(python3 -c "$encode" file "$report" 2>/dev/null)
xdg-open "mailto:$recipient?subject=$subject_q&body=$body_q" 2>/dev/null
exit 0
)";

// Everything the handler reads is fixed-size static storage filled by install(),
// so nothing is allocated or destroyed around a crash.
const std::size_t TEXT_SIZE = 4096;
char g_path[TEXT_SIZE];
bool g_path_ok = false;
char g_head[TEXT_SIZE];
char g_environment_lines[TEXT_SIZE];
char g_title[512];
char g_btn_send[128];
char g_btn_cancel[128];
char g_subject[512];
long g_utc_offset = 0;
char g_left_out[64];
// Eleven arguments and the closing null that execve needs. They are pointers, so install() can set
// the one to g_subject long before the handler fills that buffer.
const char* g_argv[12];

const char* signal_name(int sig) {
    switch (sig) {
    case SIGILL:
        return "SIGILL (Illegal instruction)";
    case SIGTRAP:
        return "SIGTRAP (Trap \xe2\x80\x94 usually a fatal GLib/GTK error)";
    case SIGABRT:
        return "SIGABRT (Abort)";
    case SIGBUS:
        return "SIGBUS (Bus error)";
    case SIGFPE:
        return "SIGFPE (Floating point exception)";
    case SIGSEGV:
        return "SIGSEGV (Segmentation fault)";
    default:
        return "Unknown signal";
    }
}

bool is_german() {
    for (const char* name : {"LANG", "LC_ALL", "LANGUAGE"}) {
        const char* value = std::getenv(name);
        if (value && std::strncmp(value, "de", 2) == 0)
            return true;
    }
    return false;
}

std::string crash_file_path() {
    // An empty value would put the report at the top of the file system.
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return std::string(dir && *dir ? dir : "/tmp") + CRASH_FILE_NAME;
}

const char* env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// Bounded text building that is safe inside the handler.
struct Text {
    char* data;
    std::size_t size;
    std::size_t length = 0;

    void add(const char* text) {
        // Stops one short of size to keep room for the terminator, so size must be at least 1.
        // With size 4, "abcde" becomes "abc"; the rest is dropped silently.
        while (*text && length + 1 < size)
            data[length++] = *text++;
        data[length] = '\0';
    }
    void add_number(unsigned long value, int min_digits = 1) {
        char digits[24];
        int count = 0;
        // Digits are stored lowest first, padded, then added in reverse: 7 with min_digits 2 is
        // stored as '7', '0' and comes out as "07". The do loop gives the value 0 its one digit.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 24);
        while (count < min_digits && count < 24)
            digits[count++] = '0';
        char one[2] = {0, 0};
        while (count > 0) {
            one[0] = digits[--count];
            add(one);
        }
    }
};

// Local time from the offset taken at install: localtime_r may lock and read files.
void format_time(long long seconds, Text& out) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds toward zero, so times before 1970 need a borrow: -1 second gives day 0, rest
    // -1, which become day -1 and 86399, that is 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from a day count since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    // The shifted count starts on 1 March of year 0, so a leap day ends its year; an era is 400
    // years or 146097 days. 1970-01-01 is count 719468: era 4, day_of_era 135080, year_of_era 369,
    // day_of_year 306.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long day_of_era = days - era * 146097;
    const long long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long month_index = (5 * day_of_year + 2) / 153;
    const long long day = day_of_year - (153 * month_index + 2) / 5 + 1;
    // Index 0 is March, so January and February belong to the next civil year. The example has
    // index 10 and day 1, hence month 1 and year 369 + 1600 + 1 = 1970.
    const long long month = month_index < 10 ? month_index + 3 : month_index - 9;
    const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

    out.add_number(static_cast<unsigned long>(year), 4);
    out.add("-");
    out.add_number(static_cast<unsigned long>(month), 2);
    out.add("-");
    out.add_number(static_cast<unsigned long>(day), 2);
    out.add(" ");
    out.add_number(static_cast<unsigned long>(rest / 3600), 2);
    out.add(":");
    out.add_number(static_cast<unsigned long>(rest / 60 % 60), 2);
    out.add(":");
    out.add_number(static_cast<unsigned long>(rest % 60), 2);
}

// Continues after partial and interrupted writes. Any other error, or a write of zero bytes, ends
// it silently and leaves the report short.
void write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t done = write(fd, data, length);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        data += done;
        length -= static_cast<std::size_t>(done);
    }
}

void write_text(int fd, const char* text) {
    write_all(fd, text, std::strlen(text));
}

// A planted link, a device, a fifo or someone else's file under the fixed name
// must not receive the report.
int open_report() {
    if (!g_path_ok)
        return -1;
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
    // from waiting on a fifo that has no reader. O_TRUNC would empty the file before the checks
    // below.
    const int fd =
        open(g_path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return -1;
    struct stat info;
    // Checking the open descriptor rather than the path means the file checked is the file
    // written. A link count above 1 means the file also has another name. ftruncate stands last,
    // so a file that fails a check keeps its contents.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        info.st_nlink != 1 || ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    // The mode passed to open applies only to a newly created file; an existing one may still be
    // open to others.
    if ((info.st_mode & 077) != 0)
        fchmod(fd, 0600);
    return fd;
}

void start_report_script() {
    // Unlike fork, vfork runs no fork handlers, which could wait for locks held at the crash. The
    // parent is suspended and its memory shared until execve or _exit, so the child must not
    // return or change data the parent needs.
    const pid_t child = vfork();
    if (child == 0) {
        // The crashing signal is blocked in the handler and would stay blocked in bash.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve("/bin/bash", const_cast<char* const*>(g_argv), environ);
        _exit(0);
    }
}

void on_fatal_signal(int sig) {
    signal(sig, SIG_DFL);

    const int fd = open_report();
    if (fd >= 0) {
        char time_buffer[64];
        Text time_text{time_buffer, sizeof time_buffer};
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        format_time(static_cast<long long>(now.tv_sec) + g_utc_offset, time_text);

        char line_buffer[TEXT_SIZE];
        Text line{line_buffer, sizeof line_buffer};
        line.add(g_head);
        line.add("Signal: ");
        line.add(signal_name(sig));
        line.add(" (");
        line.add_number(static_cast<unsigned long>(sig));
        line.add(")\nTime: ");
        line.add(time_buffer);
        line.add("\n");
        struct utsname system {};
        if (uname(&system) == 0) {
            line.add("System: ");
            line.add(system.sysname);
            line.add(" ");
            line.add(system.release);
            line.add(" ");
            line.add(system.machine);
            line.add("\n");
        }
        line.add(g_environment_lines);
        line.add("\nBacktrace:\n");
        // Written before the backtrace is taken, so a second fault during unwinding still leaves
        // signal and time in the file.
        write_text(fd, line_buffer);

        void* frames[MAX_FRAMES];
        const int count = backtrace(frames, MAX_FRAMES);
        // Writes straight to the descriptor, whereas backtrace_symbols would call malloc for its
        // result.
        backtrace_symbols_fd(frames, count, fd);
        write_text(fd, "\n=== End Report ===\n");
        close(fd);

        Text subject{g_subject, sizeof g_subject};
        subject.add(APP_NAME);
        subject.add(" Crash: ");
        subject.add(signal_name(sig));
        subject.add(" - ");
        subject.add(time_buffer);
        // Started last, because the script reads both the closed report and the finished subject.
        // Without a report there is no dialog.
        start_report_script();
    }

    // The signal is blocked while its handler runs, so this one stays pending until the return and
    // then takes the default action.
    raise(sig);
}

void copy_text(char* target, std::size_t size, const std::string& text) {
    std::snprintf(target, size, "%s", text.c_str());
}

} // namespace

void CrashHandler::install(const char* left_out) {
    const std::string path = crash_file_path();
    // A path of 4095 characters still fits with its terminator. A longer one is cut by the copy
    // and would name another file, so open_report() then gives up.
    g_path_ok = path.size() < sizeof g_path;
    copy_text(g_path, sizeof g_path, path);

    copy_text(g_head, sizeof g_head,
              std::string("=== ") + APP_NAME + " Crash Report ===\nVersion: " + APP_VERSION + "\n");
    std::string environment = std::string("Desktop: ") + env_or("XDG_CURRENT_DESKTOP", "unknown") +
                              " (" + env_or("XDG_SESSION_TYPE", "unknown") + ")\n";
    const char* snap = std::getenv("SNAP_VERSION");
    environment += snap ? std::string("Snap: yes (v") + snap + ")\n" : std::string("Snap: no\n");
    copy_text(g_environment_lines, sizeof g_environment_lines, environment);

    const bool german = is_german();
    copy_text(g_title, sizeof g_title,
              std::string(APP_NAME) +
                  (german ? " - Können Sie beschreiben, wann der Fehler aufgetreten ist?"
                          : " - Can you describe when the error occurred?"));
    copy_text(g_btn_send, sizeof g_btn_send,
              german ? "Absturzbericht senden" : "Send crash report");
    copy_text(g_btn_cancel, sizeof g_btn_cancel, german ? "Nicht senden" : "Don't send");

    tzset();
    const time_t now = time(nullptr);
    struct tm local {};
    // tm_gmtoff is in seconds east of UTC, 3600 for UTC+1. On failure the offset stays 0 and the
    // report shows UTC.
    if (localtime_r(&now, &local))
        g_utc_offset = local.tm_gmtoff;

    copy_text(g_left_out, sizeof g_left_out, left_out ? left_out : "");
    // The second "bash" becomes $0, so g_path is $1, g_subject $2 and g_left_out $7. The order
    // must match the script's opening lines.
    const char* argv[] = {"bash",  "-c",       REPORT_SCRIPT, "bash",     g_path,     g_subject,
                          g_title, g_btn_send, g_btn_cancel,  CRASH_MAIL, g_left_out, nullptr};
    static_assert(sizeof argv == sizeof g_argv);
    std::memcpy(g_argv, argv, sizeof argv);

    // The first call loads the unwinder, which allocates; a crash must not be the first.
    void* frames[MAX_FRAMES];
    backtrace(frames, MAX_FRAMES);

    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action on entry, so a repeat of the signal cannot enter
    // the handler again.
    action.sa_flags = SA_RESETHAND;
    for (int sig : SIGNALS)
        sigaction(sig, &action, nullptr);
}
