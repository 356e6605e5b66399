// compare_runs A B: two folders written by `bench run` — one with the .so files, one with the
// .gau files — must hold the same instrument's flight: the traces the same column for column,
// every picture the same pixel for pixel, the animation the same byte for byte. Prints what
// differs, with row and column or file and pixel, and how much was compared.
// Exit status: 0 the same, 1 different, 2 a folder or file could not be read.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/render/image.h"
#include "tests/support/csv_line.h"

namespace fs = std::filesystem;

namespace {

// The cap applies to the printed lines only; the total in Comparison keeps counting past it and
// decides the exit status.
constexpr int kMaxReported = 10;  // differences listed before the count alone

// Thrown from any depth and caught in main as a std::exception, which turns it into exit status 2
// instead of a counted difference.
struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Binary mode keeps every byte as stored. A file that cannot be opened throws, so it cannot pass
// for an empty one and match another empty text.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Unreadable(file.string() + ": cannot be read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using test_support::csvFields;

// A newline at the end of the text adds no empty last line, so the line count equals the number of
// rows, header included.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class Comparison {
public:
    void differ(const std::string& what) {
        // The increment stands outside any condition, so the eleventh difference is no longer
        // printed but still counted.
        if (differences_++ < kMaxReported) std::cout << "  differs: " << what << "\n";
    }
    long differences() const { return differences_; }

private:
    long differences_ = 0;
};

void compareTraces(const fs::path& a, const fs::path& b, Comparison& c) {
    const std::vector<std::string> rowsA = lines(readAll(a)), rowsB = lines(readAll(b));
    if (rowsA.empty()) throw Unreadable(a.string() + ": an empty trace");
    const std::vector<std::string> header = csvFields(rowsA[0]);
    if (rowsA.size() != rowsB.size())
        c.differ("trace.csv has " + std::to_string(rowsA.size()) + " lines in one, " + std::to_string(rowsB.size()) + " in the other");
    size_t compared = 0;
    for (size_t r = 0; r < std::min(rowsA.size(), rowsB.size()); ++r) {
        const std::vector<std::string> x = csvFields(rowsA[r]), y = csvFields(rowsB[r]);
        if (x.size() != y.size()) c.differ("trace.csv line " + std::to_string(r + 1) + " has " + std::to_string(x.size()) + " and " + std::to_string(y.size()) + " columns");
        for (size_t k = 0; k < std::min(x.size(), y.size()); ++k, ++compared) {
            if (x[k] == y[k]) continue;
            const std::string column = k < header.size() ? header[k] : "column " + std::to_string(k + 1);
            c.differ("trace.csv line " + std::to_string(r + 1) + ", " + column + ": '" + x[k] + "' and '" + y[k] + "'");
        }
    }
    std::cout << "trace.csv: " << rowsA.size() - 1 << " rows of " << header.size() << " columns, " << compared << " cells compared\n";
}

// Adds at most one difference per picture, however many pixels differ. pixels grows only for
// pictures of equal size, since others return before the scan.
void comparePictures(const fs::path& a, const fs::path& b, const std::string& name, Comparison& c, long& pixels) {
    const bench::Image x = bench::Image::readPng(a), y = bench::Image::readPng(b);
    if (x.width() != y.width() || x.height() != y.height()) {
        c.differ(name + " is " + std::to_string(x.width()) + " x " + std::to_string(x.height()) + " and " +
                 std::to_string(y.width()) + " x " + std::to_string(y.height()));
        return;
    }
    long differing = 0;
    int firstX = -1, firstY = -1;
    for (int py = 0; py < x.height(); ++py) {
        for (int px = 0; px < x.width(); ++px) {
            if (x.argb(px, py) == y.argb(px, py)) continue;
            // The scan goes row by row, so this keeps the topmost differing pixel, the leftmost
            // one in its row.
            if (differing++ == 0) firstX = px, firstY = py;
        }
    }
    pixels += static_cast<long>(x.width()) * x.height();
    if (differing > 0) {
        char where[96];
        std::snprintf(where, sizeof where, "%ld pixels, the first at %d,%d", differing, firstX, firstY);
        c.differ(name + ": " + where);
    }
}

// The files of a run folder, by their path inside it.
std::set<std::string> filesIn(const fs::path& dir) {
    // Paths are relative to the folder and use forward slashes, so the same file has the same key
    // in both runs; the set's sorted order keeps the report's order stable.
    std::set<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw Unreadable(dir.string() + ": not a folder");
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        if (e.is_regular_file(ec)) files.insert(fs::relative(e.path(), dir).generic_string());
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: compare_runs RUN_A RUN_B  (two output folders of bench run)\n";
        return 2;
    }
    const fs::path a = argv[1], b = argv[2];
    try {
        Comparison c;
        const std::set<std::string> inA = filesIn(a), inB = filesIn(b);
        for (const std::string& f : inA)
            if (!inB.count(f)) c.differ(f + " is only in " + a.string());
        for (const std::string& f : inB)
            if (!inA.count(f)) c.differ(f + " is only in " + b.string());
        // Checked after the lists of unmatched files, so those are already printed when this ends
        // the program with 2. If only the second folder lacks the trace, readAll throws in
        // compareTraces.
        if (!inA.count("trace.csv")) throw Unreadable(a.string() + " has no trace.csv");
        compareTraces(a / "trace.csv", b / "trace.csv", c);
        long pictures = 0, pixels = 0, others = 0;
        for (const std::string& f : inA) {
            // Files in one folder only were reported above, and the trace has had its own
            // comparison.
            if (!inB.count(f) || f == "trace.csv") continue;
            if (fs::path(f).extension() == ".png") {
                comparePictures(a / f, b / f, f, c, pixels);
                ++pictures;
            } else {
                ++others;
                if (readAll(a / f) != readAll(b / f)) c.differ(f + ": the bytes differ");
            }
        }
        std::cout << pictures << " pictures (" << pixels << " pixels) and " << others << " other files compared\n";
        if (c.differences() > 0) {
            std::cout << c.differences() << " differences\n";
            return 1;
        }
        std::cout << "the same\n";
        return 0;
    } catch (const std::exception& e) {
        // Status 2 wins over 1: differences printed before the failure do not change it, as the
        // comparison was not completed.
        std::cerr << "compare_runs: " << e.what() << "\n";
        return 2;
    }
}
