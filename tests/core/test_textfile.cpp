// Text-mode reading and writing as byte-level round trips.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tempdir.h"
#include "textfile.h"
#include "textsink.h"

using namespace qv;

namespace {

std::vector<std::string> Lines(const std::string& bytes, size_t buf) {
    std::istringstream in(bytes);
    TextReader r(in);
    std::vector<std::string> out;
    std::string line;
    while (r.ReadLine(line, buf)) out.push_back(line);
    return out;
}

TEST(TextModeReading, DropsCarriageReturnsAnywhere) {
    EXPECT_EQ(Lines("x\r\ny", 250), (std::vector<std::string>{"x\n", "y"}));
    EXPECT_EQ(Lines("a\rb\r\r\n", 250), (std::vector<std::string>{"ab\n"}));
}

TEST(TextModeReading, CtrlZEndsTheFile) {
    EXPECT_EQ(Lines("one\ntw\x1ao\nthree\n", 250), (std::vector<std::string>{"one\n", "tw"}));
}

TEST(TextModeReading, LongLineSplitsAtBufferSize) {
    std::string line(300, 'a');
    auto got = Lines(line + "\n", 250);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string(249, 'a'));
    EXPECT_EQ(got[1], std::string(51, 'a') + "\n");
    EXPECT_EQ(Lines(line + "\n", TextReader::kWholeLine), (std::vector<std::string>{line + "\n"}));
}

TEST(TextModeReading, EmptyFileAndLastLineWithoutLineFeed) {
    EXPECT_TRUE(Lines("", 250).empty());
    EXPECT_EQ(Lines("\n\nz", 250), (std::vector<std::string>{"\n", "\n", "z"}));
}

TEST(TextModeReading, NulBytesAreOrdinaryBytes) {
    std::string bytes("a\0b\n", 4);
    EXPECT_EQ(Lines(bytes, 250), (std::vector<std::string>{bytes}));
}

TEST(TextModeWriting, LineFeedBecomesCrLf) {
    EXPECT_EQ(ToTextMode("a\nb"), "a\r\nb");
    StringSink sink;
    sink.Write("a\n");
    sink.Write("\n\nb");
    EXPECT_EQ(sink.Bytes(), "a\r\n\r\n\r\nb");
}

TEST(TextModeWriting, RoundTripKeepsTheText) {
    std::string text = "COMM x\n!\n  0   6 \nlast";
    std::istringstream in(ToTextMode(text));
    TextReader r(in);
    std::string all, line;
    while (r.ReadLine(line, 250)) all += line;
    EXPECT_EQ(all, text);
}

// A save passes a whole phase at once: the conversion holds across the writer's blocks,
// with line feeds on their edges and runs longer than a block.
TEST(TextModeWriting, LongTextsConvertAcrossBlocks) {
    std::string text;
    for (size_t n : {16383u, 1u, 0u, 16382u, 40000u, 7u}) text += std::string(n, 'x') + "\n";
    text += std::string(20000, 'y');
    std::string expected;
    for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    StringSink sink;
    sink.Write(text);
    EXPECT_EQ(sink.Bytes(), expected);
    EXPECT_EQ(ToTextMode(text), expected);
}

TEST(TextModeWriting, LimitedSinkRefusesToGrowPastItsLimit) {
    StringSink sink(4);
    sink.Write("abcd");
    EXPECT_THROW(sink.Write("e"), ESinkFull);
}

// SkipLine passes over a line as Next would, CRs and Ctrl-Z included, across chunk edges.
TEST(TextModeReading, SkipLineEndsWhereNextWould) {
    struct Case {
        std::string bytes;
        std::string after;  // what Next gives after one SkipLine
    };
    const std::string big(200000, 'c');
    for (const Case& c : std::vector<Case>{{"abc\ndef", "def"},
                                           {"a\r\r\nx", "x"},
                                           {"ab\x1a\nx", ""},
                                           {"\nx", "x"},
                                           {"abc", ""},
                                           {big + "\r\nend", "end"},
                                           {big + "\x1a" + "\nend", ""}}) {
        std::istringstream in(c.bytes);
        TextReader r(in);
        r.SkipLine();
        std::string rest;
        for (int ch = r.Next(); ch >= 0; ch = r.Next()) rest.push_back(static_cast<char>(ch));
        EXPECT_EQ(rest, c.after) << c.bytes.substr(0, 20);
    }
}

TEST(TextModeReading, ProgressSeesEveryPieceAndCanStop) {
    const std::string bytes(300000, 'x');
    std::istringstream in(bytes);
    TextReader r(in);
    std::vector<uint64_t> seen;
    r.OnProgress([&](uint64_t done) {
        seen.push_back(done);
        return seen.size() < 3;
    });
    size_t n = 0;
    while (r.Next() >= 0) ++n;
    EXPECT_TRUE(r.Stopped());
    EXPECT_EQ(seen, (std::vector<uint64_t>{65536, 131072, 196608}));
    EXPECT_EQ(n, 131072u);  // the third piece was not handed out
}

class InputFile : public testing::Test {
protected:
    qv::test::TempDir dir;
    std::string Refusal(const std::string& path) {
        TInputFile f;
        std::string reason;
        EXPECT_FALSE(f.Open(path, reason)) << path;
        return reason;
    }
};

TEST_F(InputFile, ReadsARegularFileAndKnowsItsSize) {
    const std::string bytes = std::string(100000, 'a') + "\nend";
    TInputFile f;
    std::string reason;
    ASSERT_TRUE(f.Open(dir.Write("a.txt", bytes), reason)) << reason;
    EXPECT_EQ(f.Size(), bytes.size());
    std::istream in(&f);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    EXPECT_EQ(f.Error(), 0);
}

// None of these may block or be read: a pipe with no writer would hang in open, a device
// such as /dev/zero would feed the reading for ever.
TEST_F(InputFile, RefusesWhatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(Refusal(dir.File("fifo")), "This is not a regular file (a named pipe)");
    ::symlink(dir.File("fifo").c_str(), dir.File("link").c_str());
    EXPECT_EQ(Refusal(dir.File("link")), "This is not a regular file (a named pipe)");
    EXPECT_EQ(Refusal("/dev/zero"), "This is not a regular file (a device)");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = dir.File("sock");
    if (sock.size() < sizeof addr.sun_path) {
        std::copy(sock.begin(), sock.end(), addr.sun_path);
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(Refusal(sock), "This is not a regular file (a socket)");
    }
    ::close(s);
    EXPECT_EQ(Refusal(dir.Path().string()), "Is a directory");
    EXPECT_EQ(Refusal(dir.File("missing")), "No such file or directory");
}

}  // namespace
