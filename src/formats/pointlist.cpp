// Point-list lines: the first value from the line's start, the second after its last blank.
#include "pointlist.h"

#include <string>

#include "numtext.h"
#include "textfile.h"

namespace qv {

namespace {

// Longest piece of a line kept for reading one value. A number is read from its start,
// so a longer piece could only add digits beyond any single-precision value's reach.
constexpr size_t kKeep = 1 << 16;

// Collects, byte by byte, what the two values of a line are read from.
class LineScanner {
public:
    void Feed(char c) {
        ++length_;
        if (length_ == 1) firstChar_ = c;
        Keep(head_, c);
        if (c == ' ') {
            hasBlank_ = true;
            afterBlank_.clear();
        }
        if (c == '\t') {
            hasTab_ = true;
            afterTab_.clear();
        }
        Keep(afterBlank_, c);
        Keep(afterTab_, c);
    }

    bool IsPointLine() const { return length_ > 0 && firstChar_ != '!'; }

    // The point of the line, or false for a comment or an empty line.
    bool Finish(std::pair<float, float>& point) const {
        if (!IsPointLine()) return false;
        const float first = NarrowToSingle(ReadReal(head_));
        // Columns are separated by blanks; a tab-separated file has none, so its last
        // tab stands in. A single number alone has no second column and gives 0.
        float second = 0.0f;
        if (hasBlank_)
            second = NarrowToSingle(ReadReal(afterBlank_));
        else if (hasTab_)
            second = NarrowToSingle(ReadReal(afterTab_));
        point = {first, second};
        return true;
    }

private:
    static void Keep(std::string& s, char c) {
        if (s.size() < kKeep) s.push_back(c);
    }

    size_t length_ = 0;
    char firstChar_ = 0;
    std::string head_, afterBlank_, afterTab_;
    bool hasBlank_ = false, hasTab_ = false;
};

}  // namespace

bool ParsePointLine(std::string_view line, std::pair<float, float>& point) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    LineScanner scanner;
    for (char c : line) scanner.Feed(c);
    return scanner.Finish(point);
}

PointList ReadPointList(std::istream& in) {
    PointList list;
    TextReader reader(in);
    for (int c = reader.Next(); c >= 0;) {
        LineScanner scanner;
        for (; c >= 0 && c != '\n'; c = reader.Next()) scanner.Feed(static_cast<char>(c));
        if (c == '\n') c = reader.Next();
        if (!scanner.IsPointLine()) continue;
        // Only lines that are kept are parsed, so nothing past the hundredth point can
        // fail the import.
        if (list.points.size() == kMaxPoints) {
            list.truncated = true;
            break;
        }
        std::pair<float, float> point;
        scanner.Finish(point);
        list.points.push_back(point);
    }
    return list;
}

}  // namespace qv
