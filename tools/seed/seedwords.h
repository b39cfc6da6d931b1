#pragma once
// The vocabulary of the sample data: studio and person names, places, products and output
// sizes with their search codes, plus the small text helpers the generator needs.

#include <cstdint>
#include <string>
#include <vector>

namespace zentavo::seedwords {

// A deterministic generator, the same on every platform and compiler (the standard
// distributions are not), so that one seed always gives the same database.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    int below(int n);                                               // 0 <= r < n
    int between(int lo, int hi) { return lo + below(hi - lo + 1); } // inclusive
    double unit();                                                  // 0 <= r < 1
    bool chance(double p) { return unit() < p; }
    template <typename T> const T &pick(const std::vector<T> &v)
    {
        return v[size_t(below(int(v.size())))];
    }

private:
    std::uint64_t m_state;
};

// A word with its pinyin initials and the first Wubi key of each character.
struct Word {
    std::string text;
    std::string pinyin;
    std::string wubi;
};

struct Material : Word {};

struct Form : Word {
    std::string unit;
    bool pages = false; // albums carry a page count and an extra-page price
    int printsMin = 1;  // prints per item (spreads for an album)
    int printsMax = 1;
    int makeMin = 30; // production price range in yuan
    int makeMax = 300;
};

struct OutputSize {
    std::string text;
    std::string code;  // ASCII form for search codes: "10寸" -> "10C"
    double length = 0; // cm
    double width = 0;  // cm
};

const std::vector<std::string> &studioWords();
const std::vector<std::string> &studioKinds();
const std::vector<std::string> &districts();
const std::vector<std::string> &cities();
const std::vector<std::string> &roads();
const std::vector<std::string> &surnames();
const std::vector<std::string> &givenNames();
const std::vector<std::string> &roles();
const std::vector<std::string> &shipping();
const std::vector<std::string> &payment();
const std::vector<std::string> &customerRemarks();
const std::vector<std::string> &noteRemarks();
const std::vector<std::string> &lineRemarks();
const std::vector<std::string> &origins();
const std::vector<Material> &materials();
const std::vector<Form> &forms();
const std::vector<OutputSize> &sizes();

// A person's name: surname and one or two given characters.
std::string personName(Random &r);
// A mobile or landline number.
std::string phone(Random &r);
// A vehicle plate of the region, e.g. "粤A3K82M".
std::string plate(Random &r);
std::string zeroPadded(long long n, int width);

// Amount in Chinese capital numerals as the note's amount strip shows it ("零圆整" for 0),
// rounded to cents with halves to the even neighbour.
std::string amountCapitals(double amount);
// Rounded to cents, halves to the even neighbour.
double cents(double x);

} // namespace zentavo::seedwords
