// The high-score file in unusual run directories. Each case loads and saves in a child
// process, which is killed if it hangs; when the tests run as root the child becomes an
// ordinary user first, since root writes through any permission bits.
#include "platform/HighScoreFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Saved = HighScoreFile::Saved;

namespace {

constexpr uid_t kPlayer = 65534; // nobody
constexpr double kHangSeconds = 5.0;
// The length is given because the bytes contain zeros, which would end a string built from the
// bare literal after one character. Low byte first, 0x64 is 100.
const std::string kHundred("\x64\x00\x00\x00", 4);
// Low byte first: 0xF4 + 0x01 * 256 = 244 + 256 = 500.
const std::string kFiveHundred("\xF4\x01\x00\x00", 4);

// A file that cannot be opened gives an empty string, so a comparison with an expected score fails
// instead of throwing.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& bytes, fs::perms perms) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement. Only
    // then are the permissions set, which lets a read-only file be filled first and makes its mode
    // independent of the umask.
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, perms);
}

ino_t inodeOf(const fs::path& path) {
    struct stat st;
    // Gives 0 if there is no such file, which then differs from the inode noted before a save.
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What the child saw and did.
struct Outcome {
    bool finished = false; // ended by itself within kHangSeconds
    bool asPlayer = false; // ran without root's privileges
    // No case expects -1 or Saved::Failed, so a child that never got as far as loading cannot pass
    // by its defaults.
    int loaded = -1;
    Saved saved = Saved::Failed;
};

// In a child, in dir: load(), then save(score) of "woo.yay", as the game does.
Outcome loadAndSave(const fs::path& dir, int score) {
    const bool root = geteuid() == 0;
    if (root) { // the player owns the run directory and all in it
        // lchown changes a symbolic link itself, not what it points to; the target inside the
        // directory gets its own turn in the loop below.
        if (lchown(dir.c_str(), kPlayer, kPlayer) != 0)
            ADD_FAILURE() << "cannot hand " << dir << " to the player";
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
            if (lchown(entry.path().c_str(), kPlayer, kPlayer) != 0)
                ADD_FAILURE() << "cannot hand " << entry.path() << " to the player";
    }
    int results[2];
    if (pipe(results) != 0)
        return Outcome();
    const pid_t child = fork();
    if (child == 0) {
        close(results[0]);
        // Sent through the pipe as raw bytes, so Outcome must stay trivially copyable: no strings
        // or other owning members.
        Outcome seen;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. If any step fails, asPlayer is false and the cases that need a player are
        // skipped.
        seen.asPlayer = !root || (setgroups(0, nullptr) == 0 && setgid(kPlayer) == 0 && setuid(kPlayer) == 0);
        umask(022); // a saved file must not take its bits from here
        // The file is named without a directory, so the child has to stand in the run directory.
        // The parent's own working directory stays as it was.
        if (chdir(dir.c_str()) == 0) {
            const HighScoreFile file("woo.yay");
            seen.loaded = file.load();
            seen.saved = file.save(score);
        }
        // Set only after load and save have returned, so the parent never sees true for a child
        // that died on the way.
        seen.finished = true;
        (void)!write(results[1], &seen, sizeof seen);
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // which would print their contents twice.
        _exit(0);
    }
    // With the parent's copy of the write end closed, reading from a child that died without
    // writing gives end of file instead of blocking for ever.
    close(results[1]);
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kHangSeconds);
    int status = 0;
    // WNOHANG returns 0 while the child still runs. The child can exit before anyone reads, since
    // its few bytes fit in the pipe's buffer.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Reaps the killed child, so that no zombie is left.
            waitpid(child, &status, 0);
            close(results[0]);
            return outcome; // not finished: it hung
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A short read may have filled part of outcome, so it is reset to the defaults, which the
    // caller reports as not finished.
    if (read(results[0], &outcome, sizeof outcome) != static_cast<ssize_t>(sizeof outcome))
        outcome = Outcome();
    close(results[0]);
    return outcome;
}

struct Case {
    const char* name;
    // Runs in the parent before the directory is handed to the player; check runs in the parent
    // after the child has ended. An ASSERT inside either one leaves only that function, not the
    // whole test.
    std::function<void(const fs::path& dir)> prepare;
    int loaded;
    Saved saved;
    std::function<void(const fs::path& dir)> check;
    bool needsPlayer = false; // meaningless with root's privileges
};

TEST(HighScoreFileTest, UnusualRunDirectories) {
    int fifoReader = -1; // holds the FIFO open, so anything written would wait in it
    ino_t inPlaceInode = 0;
    const Case cases[] = {
        {"FIFO: no hang, 0, nothing written",
         [&](const fs::path& dir) {
             ASSERT_EQ(mkfifo((dir / "woo.yay").c_str(), 0666), 0);
             // O_NONBLOCK lets the read end open at once although there is no writer.
             fifoReader = open((dir / "woo.yay").c_str(), O_RDONLY | O_NONBLOCK);
         },
         0, Saved::Refused,
         [&](const fs::path& dir) {
             EXPECT_TRUE(fs::is_fifo(dir / "woo.yay"));
             char byte;
             // An empty FIFO gives 0 without a writer and -1 with one; only a positive count means
             // that data arrived.
             EXPECT_LE(read(fifoReader, &byte, 1), 0) << "something was written into the FIFO";
             close(fifoReader);
         }},
        {"symlink: the target gets the score, the link stays",
         [](const fs::path& dir) {
             fs::create_directory(dir / "keep");
             writeFile(dir / "keep" / "real.yay", kHundred, fs::perms(0644));
             // The relative target is resolved from the link's own folder, not from the working
             // directory.
             fs::create_symlink("keep/real.yay", dir / "woo.yay");
         },
         100, Saved::Replaced,
         [](const fs::path& dir) {
             EXPECT_TRUE(fs::is_symlink(dir / "woo.yay"));
             EXPECT_EQ(fs::read_symlink(dir / "woo.yay"), "keep/real.yay");
             EXPECT_EQ(bytesOf(dir / "keep" / "real.yay"), kFiveHundred);
             EXPECT_EQ(std::distance(fs::directory_iterator(dir / "keep"), {}), 1) << "no temporary file left";
         }},
        {"read-only folder, writable file: saved in place",
         [&](const fs::path& dir) {
             writeFile(dir / "woo.yay", kHundred, fs::perms(0644));
             inPlaceInode = inodeOf(dir / "woo.yay");
             // Without write permission on the folder no temporary file can be made or renamed
             // there, yet the file itself stays writable for its owner.
             fs::permissions(dir, fs::perms(0555));
         },
         100, Saved::InPlace,
         [&](const fs::path& dir) {
             EXPECT_EQ(bytesOf(dir / "woo.yay"), kFiveHundred);
             // Replacing the file by a rename would have given the name another inode.
             EXPECT_EQ(inodeOf(dir / "woo.yay"), inPlaceInode) << "the same file, not a new one";
         },
         true},
        {"read-only folder, longer writable file: cut to 4 bytes in place",
         [](const fs::path& dir) {
             // 4 + 14 = 18 bytes, of which the first four still load as 100. Overwriting four
             // without cutting the file would leave it 18 long.
             writeFile(dir / "woo.yay", kHundred + "trailing bytes", fs::perms(0644));
             fs::permissions(dir, fs::perms(0555));
         },
         100, Saved::InPlace, [](const fs::path& dir) { EXPECT_EQ(bytesOf(dir / "woo.yay"), kFiveHundred); }, true},
        {"read-only file: kept",
         [](const fs::path& dir) { writeFile(dir / "woo.yay", kHundred, fs::perms(0444)); }, 100, Saved::Refused,
         [](const fs::path& dir) {
             // The folder is writable here, so a rename could have replaced the file; its own
             // read-only mode has to be what stops the save.
             EXPECT_EQ(bytesOf(dir / "woo.yay"), kHundred);
             EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "no temporary file left";
         }},
        {"mode 0600 kept after a save",
         [](const fs::path& dir) { writeFile(dir / "woo.yay", kHundred, fs::perms(0600)); }, 100, Saved::Replaced,
         [](const fs::path& dir) {
             EXPECT_EQ(bytesOf(dir / "woo.yay"), kFiveHundred);
             // Under the child's umask of 022, a file newly created with 0666 would come out as
             // 0644, so 0600 must have been carried over from the old file.
             EXPECT_EQ(fs::status(dir / "woo.yay").permissions(), fs::perms(0600));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // mkdtemp writes the final name over the X's, so this has to be a fresh, writable array
        // for each case.
        char pattern[] = "/tmp/gorvane-score-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const fs::path dir = pattern;
        fs::permissions(dir, fs::perms(0755));
        c.prepare(dir);
        const Outcome outcome = loadAndSave(dir, 500);
        EXPECT_TRUE(outcome.finished) << "hung";
        if (outcome.finished && (outcome.asPlayer || !c.needsPlayer)) {
            EXPECT_EQ(outcome.loaded, c.loaded);
            EXPECT_EQ(static_cast<int>(outcome.saved), static_cast<int>(c.saved));
            c.check(dir);
        } else if (outcome.finished) {
            // Root that cannot become another user writes through the folder's bits.
            std::printf("skipped: cannot drop root's privileges for %s\n", c.name);
        }
        // A folder left at 0555 would keep an ordinary user from deleting what is in it.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
}

// Two games saving and one reading, each in a loop: a reader only ever finds a whole file of
// 4 bytes holding one of the scores written, and no temporary file is left behind.
TEST(HighScoreFileTest, TwoWritersAndAReaderNeverSeeATornFile) {
    constexpr double kLoopSeconds = 0.5;
    char pattern[] = "/tmp/gorvane-race-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string path = (dir / "woo.yay").string();
    // Creates the file before the loops start, so the reader finds one from its first pass on.
    // This is why 1 counts as a known score below.
    ASSERT_EQ(HighScoreFile(path).save(1), Saved::Replaced);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        if (writers[w] == 0) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLoopSeconds);
            int failures = 0;
            // Writer 0 cycles through 1000 to 1999 and writer 1 through 2000 to 2999; for example
            // w = 1 and i = 1234 saves 2234.
            for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
                failures += HighScoreFile(path).save(1000 * (w + 1) + i % 1000) != Saved::Replaced;
            _exit(failures == 0 ? 0 : 1);
        }
    }
    int reads = 0, torn = 0, foreign = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLoopSeconds);
    while (std::chrono::steady_clock::now() < end) {
        const int fd = open(path.c_str(), O_RDONLY);
        struct stat st;
        unsigned char bytes[8];
        // Size and content come from the same descriptor, so both describe one file even if the
        // name is replaced in between. The buffer holds 8 bytes so that a file longer than 4 is
        // noticed.
        const ssize_t n = fd >= 0 && fstat(fd, &st) == 0 ? read(fd, bytes, sizeof bytes) : -1;
        if (fd >= 0)
            close(fd);
        ++reads;
        if (n != 4 || st.st_size != 4) {
            ++torn;
            continue;
        }
        // Low byte first: 0xE8, 0x03 gives 232 + 3 * 256 = 1000.
        const int value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
        foreign += !(value == 1 || (value >= 1000 && value < 3000));
    }
    for (pid_t writer : writers) {
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    // Without a fair number of reads, the zero counts below would prove nothing.
    EXPECT_GT(reads, 100);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "no temporary file left";
    fs::remove_all(dir);
}

// A disk that takes no more: the save fails with the system's reason and the old score stays.
// In a child: the file size limit, or a full 4 KiB tmpfs where this user may mount one.
TEST(HighScoreFileTest, AFullDiskKeepsTheOldScoreAndSaysWhy) {
    struct Case {
        const char* name;
        bool tmpfs;
        const char* reason;
    };
    for (const Case& c : {Case{"file size limit", false, "File too large"},
                          Case{"full tmpfs", true, "No space left on device"}}) {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/gorvane-full-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const fs::path dir = pattern;
        // Mounting needs privileges, so an ordinary user skips this case. The mount hides the
        // empty directory, and the file written next lands in the tmpfs.
        if (c.tmpfs && mount("gorvane-test", dir.c_str(), "tmpfs", 0, "size=4k") != 0) {
            std::printf("skipped: cannot mount a tmpfs here (%s)\n", std::strerror(errno));
            fs::remove_all(dir);
            continue;
        }
        writeFile(dir / "woo.yay", kHundred, fs::perms(0644)); // fills the tmpfs's one page
        int results[2];
        ASSERT_EQ(pipe(results), 0);
        const pid_t child = fork();
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing
            // Two bytes are fewer than the four of a score, so the write cannot complete. The
            // limit is set in the child after the old score was written, and it does not apply to
            // the pipe.
            const rlimit limit{2, 2};
            if (!c.tmpfs)
                setrlimit(RLIMIT_FSIZE, &limit);
            std::string reason;
            const Saved saved = HighScoreFile((dir / "woo.yay").string()).save(500, &reason);
            // Result and reason travel as one string, the number first, and are compared with the
            // same form below.
            reason = std::to_string(static_cast<int>(saved)) + " " + reason;
            (void)!write(results[1], reason.data(), reason.size());
            _exit(0);
        }
        close(results[1]);
        // Zero-filled and read one byte short of its size, so the text is always terminated.
        char said[256] = {};
        (void)!read(results[0], said, sizeof said - 1);
        close(results[0]);
        waitpid(child, nullptr, 0);
        EXPECT_EQ(std::string(said), std::to_string(static_cast<int>(Saved::Failed)) + " " + c.reason);
        EXPECT_EQ(bytesOf(dir / "woo.yay"), kHundred);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "no temporary file left";
        // A mount point cannot be removed while it is in use, and the checks above need the tmpfs
        // still mounted, so the unmount belongs between them and remove_all.
        if (c.tmpfs)
            umount(dir.c_str());
        fs::remove_all(dir);
    }
}

} // namespace
