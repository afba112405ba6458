/*
 * Turns draws from a SplitMix64 into the pieces of a sample row: a file kind chosen by weight from
 * a fixed table, a size skewed within that kind's bounds, file and folder names built from stem
 * lists with an optional suffix, emoji and upper-cased extension, and a formatted timestamp. Each
 * function takes the generator by reference and consumes draws in a fixed order, so the same calls
 * in the same sequence give the same text for one seed. Adding, removing or reordering a draw
 * shifts every later value. Kinds are plain indices into the table, and PickCameraKind and
 * CameraFileName hard-code some of them.
 */
#include "tools/SampleNames.h"

#include "tools/SampleMath.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace samplenames {
namespace {

// One row of the kind table: weight is relative to the sum of all weights, and minSize and maxSize
// bound the drawn size.
struct FileKind {
    const char *ext;  // lower case, with the dot; empty for a file without extension
    int weight;
    int64_t minSize;
    int64_t maxSize;
};

// Sizes are drawn log-uniformly between the bounds; videos and archives pass 4 GiB.
constexpr std::array<FileKind, 22> kKinds{{
    {".txt", 8, 0, 200'000},
    {".doc", 6, 20'000, 3'000'000},
    {".docx", 6, 10'000, 5'000'000},
    {".xls", 4, 15'000, 8'000'000},
    {".xlsx", 3, 8'000, 6'000'000},
    {".pdf", 6, 30'000, 40'000'000},
    {".jpg", 12, 40'000, 12'000'000},
    {".png", 5, 1'000, 4'000'000},
    {".gif", 1, 500, 2'000'000},
    {".mp3", 6, 500'000, 15'000'000},
    {".avi", 1, 5'000'000, 6'000'000'000LL},
    {".mp4", 2, 1'000'000, 5'000'000'000LL},
    {".zip", 3, 1'000, 9'000'000'000LL},
    {".rar", 1, 1'000, 2'000'000'000LL},
    {".exe", 4, 10'000, 300'000'000},
    {".dll", 8, 5'000, 40'000'000},
    {".ini", 3, 0, 20'000},
    {".log", 4, 0, 50'000'000},
    {".xml", 2, 200, 3'000'000},
    {".htm", 1, 500, 400'000},
    {".tar.gz", 1, 1'000, 800'000'000},
    {"", 4, 0, 2'000'000},
}};

// Sums the weights, which comes to 91 for the table as it stands; PickFileKind draws below this
// sum.
constexpr int TotalWeight() {
    int sum = 0;
    for (const auto &k : kKinds)
        sum += k.weight;
    return sum;
}

// A uniform pick from a fixed list that costs exactly one draw.
template <size_t N>
const char *Pick(const std::array<const char *, N> &list, SplitMix64 &rng) {
    return list[rng.Below(N)];
}

constexpr std::array<const char *, 28> kLatinStems{
    "report", "invoice", "photo", "scan", "document", "letter", "budget", "notes",
    "readme", "setup", "backup", "presentation", "contract", "resume", "data", "config",
    "install", "draft", "summary", "Meeting minutes", "price list", "O'Brien notes",
    "Quarterly Report", "new", "untitled", "archive", "list", "100% done"};

constexpr std::array<const char *, 26> kCyrillicStems{
    "отчет", "договор", "фото", "счет", "письмо", "заявление", "презентация", "смета",
    "резюме", "накладная", "Протокол собрания", "Список покупок", "Новый документ",
    "Копия", "Бухгалтерия", "Задание", "Отчет «Итоги года»", "Счёт №", "дипломная работа",
    "Поздравление", "Прайс-лист", "Ёлка", "План работ", "черновик", "ЗАЯВКА", "Анкета"};

constexpr std::array<const char *, 24> kFolderNames{
    "Новая папка", "Documents", "Downloads", "Загрузки", "Рабочий стол", "Temp", "Музыка",
    "Видео", "Backup", "Old", "Проект", "Архив", "src", "bin", "lib", "images", "Отпуск",
    "Разное", "Учеба", "Работа", "Settings", "cache", "Дети", "Сканы"};

// Characters outside the Basic Multilingual Plane: four bytes in UTF-8, a surrogate pair in UTF-16.
constexpr std::array<const char *, 8> kAstral{"😀", "🎉", "📷", "🎵", "🚀", "𝄞", "𠀋", "🐱"};

// Two of the eight cases give no suffix; for example, case 1 with a draw of 3 gives " (3)".
std::string Suffix(SplitMix64 &rng) {
    char buf[32];
    switch (rng.Below(8)) {
    case 0: std::snprintf(buf, sizeof buf, "_%d", static_cast<int>(rng.Between(1998, 2023))); return buf;
    case 1: std::snprintf(buf, sizeof buf, " (%d)", static_cast<int>(rng.Between(1, 9))); return buf;
    case 2: return "-final";
    case 3: return " копия";
    case 4: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(rng.Between(1, 999))); return buf;
    case 5: std::snprintf(buf, sizeof buf, "_%02d.%02d", static_cast<int>(rng.Between(1, 28)),
                          static_cast<int>(rng.Between(1, 12))); return buf;
    default: return "";
    }
}

// Half the time the symbol and a space go in front of the name; otherwise the symbol is appended
// directly, before the extension is added.
void AddAstral(std::string &name, SplitMix64 &rng) {
    if (rng.Chance(0.5))
        name.insert(0, std::string(Pick(kAstral, rng)) + " ");
    else
        name += Pick(kAstral, rng);
}

// About 12% of extensions come out upper case, ASCII letters only, so ".tar.gz" becomes ".TAR.GZ".
// The chance is drawn even for the empty extension, which stays empty.
std::string Extension(int kind, SplitMix64 &rng) {
    std::string ext = kKinds[static_cast<size_t>(kind)].ext;
    if (rng.Chance(0.12))
        for (char &c : ext)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ext;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int &y, int &m, int &d) {
    z += 719468;
    // Uses floor division, so days before era zero land in era -1 instead of rounding toward zero.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March (mp 0 is March, 10 and 11 are January and February), so the leap day
    // ends the counted year, and January and February take the next calendar year on the year
    // line.
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

} // namespace

// r is uniform in [0, 91), and subtracting weights in table order finds the slice that holds r.
// For example, r = 0 gives .txt, and r = 10 gives .doc (10 − 8 = 2, then 2 − 6 < 0).
int PickFileKind(SplitMix64 &rng) {
    int r = static_cast<int>(rng.Below(TotalWeight()));
    for (size_t i = 0; i < kKinds.size(); ++i) {
        r -= kKinds[i].weight;
        if (r < 0)
            return static_cast<int>(i);
    }
    return 0;
}

int PickCameraKind(SplitMix64 &rng) {
    // .jpg, .png, .mp4
    const uint64_t r = rng.Below(20);
    // 16 in 20 draws give index 6 (.jpg), 2 give 7 (.png) and 2 give 11 (.mp4); reordering kKinds
    // changes these.
    return r < 16 ? 6 : (r < 18 ? 7 : 11);
}

int64_t PickFileSize(int kind, SplitMix64 &rng) {
    const FileKind &k = kKinds[static_cast<size_t>(kind)];
    // One file in a hundred gets size zero before any size draw is spent.
    if (rng.Chance(0.01))
        return 0;  // truncated or never written
    // Adding one before the log maps a zero bound to ln 1 = 0.
    const double lo = samplemath::Log(static_cast<double>(k.minSize) + 1.0);
    const double hi = samplemath::Log(static_cast<double>(k.maxSize) + 1.0);
    // Skewed towards the small end: most files of a kind are small, a few are huge.
    const double u = rng.Unit();
    // Cubing u skews the size toward small values. For .txt, lo = 0 and hi ≈ 12.21: u = 0.5 gives
    // e^1.53 − 1 ≈ 3 bytes, while u = 0.9 gives about 7300.
    return static_cast<int64_t>(samplemath::Exp(lo + (hi - lo) * u * u * u) - 1.0);
}

std::string FileName(int kind, SplitMix64 &rng) {
    // 45% of names take a Cyrillic stem; the stem, suffix, emoji and extension are drawn in that
    // order.
    std::string name = rng.Chance(0.45) ? Pick(kCyrillicStems, rng) : Pick(kLatinStems, rng);
    name += Suffix(rng);
    if (rng.Chance(0.01))
        AddAstral(name, rng);
    return name + Extension(kind, rng);
}

std::string FolderName(SplitMix64 &rng) {
    std::string name = Pick(kFolderNames, rng);
    // About 30% of folders get a suffix and 1% get an emoji; folders never get an extension.
    if (rng.Chance(0.3))
        name += Suffix(rng);
    if (rng.Chance(0.01))
        AddAstral(name, rng);
    return name;
}

std::string CameraFileName(int64_t n, int kind, SplitMix64 &rng) {
    char buf[32];
    // n is zero-padded to seven digits, so n = 42 gives "IMG_0000042", or "VID_0000042" for kind
    // 11. Larger n simply widens the number.
    std::snprintf(buf, sizeof buf, kind == 11 ? "VID_%07lld" : "IMG_%07lld", static_cast<long long>(n));
    return buf + Extension(kind, rng);
}

std::string TimeText(int64_t seconds, bool dotted) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // % truncates toward zero, so negative times are pulled back one day: −1 s becomes day −1 at
    // 86399 s, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int y, m, d;
    CivilFromDays(days, y, m, d);
    const int hh = static_cast<int>(rest / 3600), mm = static_cast<int>(rest / 60 % 60),
              ss = static_cast<int>(rest % 60);
    char buf[40];
    // Years outside 0..9999 do not fit four fixed digits, so they take the snprintf path, which
    // widens the field or adds a sign as needed.
    if (y < 0 || y > 9999) {
        if (dotted)
            std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", d, m, y, hh, mm, ss);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mm, ss);
        return buf;
    }
    // Written digit by digit: ten million rows spend seconds in snprintf.
    const auto put = [](char *at, int value, int width) {
        // Writes exactly width digits right to left, zero-padded, and drops any higher digits;
        // this is why years above 9999 are kept out.
        for (int i = width - 1; i >= 0; --i, value /= 10)
            at[i] = static_cast<char>('0' + value % 10);
    };
    // The string holds 19 characters, and position 10 keeps its space between the date and the
    // time.
    std::string out(19, ' ');
    char *t = out.data();
    if (dotted) {
        put(t, d, 2), t[2] = '.', put(t + 3, m, 2), t[5] = '.', put(t + 6, y, 4);
    } else {
        put(t, y, 4), t[4] = '-', put(t + 5, m, 2), t[7] = '-', put(t + 8, d, 2);
    }
    put(t + 11, hh, 2), t[13] = ':', put(t + 14, mm, 2), t[16] = ':', put(t + 17, ss, 2);
    return out;
}

} // namespace samplenames
