/*
 * Builds the shape of a sample drive as one flat vector in which each entry's parent comes before
 * it. The fixed skeleton goes in first. Random files and folders then follow, mixed with camera
 * files for the wide folder, until the row count is met. A forward pass marks deletions and a
 * backward pass sums sizes into folders, and both rely on the parent-first order. Only skeleton
 * entries get names here, and every draw comes from the caller's generator.
 */
#include "tools/SampleTree.h"

#include "tools/SampleNames.h"

#include <algorithm>

namespace {

// The fixed part of every drive: a few well-known top-level entries, one
// chain of folders as deep as a drive gets, and the camera folder that
// holds a tenth of the drive.
struct SkeletonEntry {
    // The parent always points to an earlier skeleton entry, so its tree index is already known
    // when this entry is added.
    int parent;  // index into the skeleton, -1 at the top level
    bool folder;
    const char *name;
};

constexpr SkeletonEntry kSkeleton[] = {
    {-1, true, "Windows"},                   // 0
    {-1, true, "Program Files"},             // 1
    {-1, true, "Users"},                     // 2
    {-1, true, "Документы"},                 // 3
    {-1, true, "Фото"},                      // 4
    {-1, true, "$RECYCLE.BIN"},              // 5
    {-1, false, "pagefile.sys"},             // 6
    {-1, false, "bootmgr"},                  // 7
    {4, true, "Телефон"},                    // 8
    {8, true, "DCIM"},                       // 9: the wide folder
    {3, true, "Проекты"},                    // 10: depth 2
    {10, true, "2019"},
    {11, true, "Клиенты"},
    {12, true, "ООО «Ромашка»"},
    {13, true, "Договоры"},
    {14, true, "Архив"},
    {15, true, "Старое"},
    {16, true, "Backup"},
    {17, true, "Разное"},
    {18, true, "Черновики"},
    {19, true, "Версии"},
    {20, true, "v1"},
    {21, true, "final"},
    {22, true, "🗂 самое глубокое"},         // 23: depth 15
    {23, false, "последний файл.txt"},
};
constexpr int kWideSkeletonIndex = 9;

class TreeBuilder {
public:
    // rng_ is a reference, so the generator must outlive the builder; the vector is reserved once
    // because the final size is known.
    TreeBuilder(int64_t rows, SplitMix64 &rng) : rows_(rows), rng_(rng) {
        tree_.entries.reserve(static_cast<size_t>(rows));
    }

    SampleTree Build() {
        AddSkeleton();
        // wideFolder is set only when the skeleton reaches DCIM, which needs rows ≥ 10. The target
        // is then a tenth of the rows, for example 100 of 1000.
        const int64_t wideTarget = tree_.wideFolder >= 0 ? rows_ / 10 : 0;
        int64_t wideLeft = wideTarget;
        while (Count() < rows_) {
            // Camera pictures arrive spread over the whole scan, not in one run.
            const int64_t left = rows_ - Count();
            // Each step takes a camera file with probability wideLeft/left. Once wideLeft equals
            // left the test always passes, so exactly wideTarget camera files are added; with 1000
            // rows the first chance is 100 in 975.
            if (wideLeft > 0 && static_cast<int64_t>(rng_.Below(static_cast<uint64_t>(left))) < wideLeft) {
                AddCameraFile();
                --wideLeft;
            } else {
                AddRandomEntry();
            }
        }
        // Deletion runs before summing, and the sums still include deleted entries.
        MarkDeleted();
        SumChildren();
        return std::move(tree_);
    }

private:
    int64_t Count() const { return static_cast<int64_t>(tree_.entries.size()); }

    int32_t Add(int32_t parent, bool folder) {
        SampleEntry e;
        e.parent = parent;
        // Depth is the parent's depth plus one. A file draws its kind and then its size at once.
        e.depth = parent < 0 ? 1 : static_cast<uint8_t>(tree_.entries[parent].depth + 1);
        e.folder = folder;
        if (!folder) {
            e.kind = static_cast<int8_t>(samplenames::PickFileKind(rng_));
            e.size = samplenames::PickFileSize(e.kind, rng_);
        }
        tree_.entries.push_back(e);
        const auto index = static_cast<int32_t>(tree_.entries.size() - 1);
        if (folder)
            folders_.push_back(index);
        return index;
    }

    void AddSkeleton() {
        // indexOf maps a skeleton position to its entry index. The loop stops at the row count, so
        // small counts get a truncated skeleton.
        int32_t indexOf[std::size(kSkeleton)];
        for (size_t i = 0; i < std::size(kSkeleton) && Count() < rows_; ++i) {
            const SkeletonEntry &s = kSkeleton[i];
            indexOf[i] = Add(s.parent < 0 ? -1 : indexOf[s.parent], s.folder);
            tree_.entries.back().fixedName = static_cast<int16_t>(tree_.fixedNames.size());
            tree_.fixedNames.emplace_back(s.name);
            if (i == kWideSkeletonIndex)
                tree_.wideFolder = indexOf[i];
        }
    }

    void AddCameraFile() {
        // Add has already drawn a general kind and size; both are replaced here, but those draws
        // still advance the generator.
        const int32_t i = Add(tree_.wideFolder, false);
        SampleEntry &e = tree_.entries[i];
        e.camera = true;
        e.kind = static_cast<int8_t>(samplenames::PickCameraKind(rng_));
        e.size = samplenames::PickFileSize(e.kind, rng_);
    }

    // Two draws, the shallower wins: drives are bushy near the top.
    int32_t PickParent() {
        // folders_ must not be empty, which AddRandomEntry checks first; on a tie the first draw
        // wins.
        const int32_t a = folders_[rng_.Below(folders_.size())];
        const int32_t b = folders_[rng_.Below(folders_.size())];
        return tree_.entries[a].depth <= tree_.entries[b].depth ? a : b;
    }

    void AddRandomEntry() {
        bool folder = rng_.Chance(0.12);
        // A new entry goes to the top level when no folder exists yet, and otherwise rarely, at
        // most 40 times beyond the skeleton.
        if (folders_.empty() || (topLevel_ < 40 && rng_.Chance(0.0005))) {
            ++topLevel_;
            Add(-1, folder);
            return;
        }
        const int32_t parent = PickParent();
        // A parent at depth 15 only receives files, so no folder is deeper than kMaxFolderDepth
        // and files sit one level deeper at most.
        if (tree_.entries[parent].depth >= kMaxFolderDepth)
            folder = false;
        Add(parent, folder);
    }

    // About one entry in twenty: some on their own, and much of what lies
    // below a deleted folder.
    void MarkDeleted() {
        // The forward order makes each parent's flag final before its children read it. The wide
        // folder is never deleted, but its chance is still drawn.
        for (size_t i = 0; i < tree_.entries.size(); ++i) {
            SampleEntry &e = tree_.entries[i];
            const bool parentDeleted = e.parent >= 0 && tree_.entries[e.parent].deleted;
            const bool deleted = parentDeleted ? rng_.Chance(0.45) : rng_.Chance(0.03);
            e.deleted = deleted && static_cast<int32_t>(i) != tree_.wideFolder;
        }
    }

    void SumChildren() {
        // Children have larger indices, so a folder's total is complete before it is added to its
        // own parent. For example, a file of 50 in G inside F, next to a file of 100, makes G 50
        // and F 150.
        for (size_t i = tree_.entries.size(); i-- > 0;) {
            const SampleEntry &e = tree_.entries[i];
            if (e.parent >= 0)
                tree_.entries[e.parent].childrenSize += e.folder ? e.childrenSize : e.size;
        }
    }

    int64_t rows_;
    SplitMix64 &rng_;
    SampleTree tree_;
    std::vector<int32_t> folders_;
    // Counts only the random top-level entries, not the skeleton's.
    int topLevel_ = 0;
};

} // namespace

SampleTree BuildSampleTree(int64_t rows, SplitMix64 &rng) {
    // Negative row counts are clamped to zero, which gives an empty tree with wideFolder −1.
    return TreeBuilder(std::max<int64_t>(rows, 0), rng).Build();
}
