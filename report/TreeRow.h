#pragma once
// The row of struct_drive_table as the viewer reads it: its columns in
// order, what the viewer needs of each, the two select lists made from them
// and where a reader finds a column in each. A new column is added here and
// reaches the folder loader, both searches, the preparation's checks and the
// row reader.
#include <array>
#include <cstddef>

enum class TreeColumn { Id, Parent, IsFolder, IsDeleted, Name, Size, Attr, Created, Updated, Accessed, Flags, ChildrenSize };

// What a report without the column gets.
enum class TreeColumnUse {
    Needed,     // nothing can be shown
    ShownOnly,  // shown with it empty, for reading only (a stand-in view supplies it)
    SearchOnly, // selected by the searches alone, which give it no meaning
};

struct TreeColumnDef {
    TreeColumn column;
    const char *name;
    TreeColumnUse use;
};

// In TreeColumn's order.
inline constexpr std::array<TreeColumnDef, 12> kTreeRow = {{
    {TreeColumn::Id, "ID_FILE", TreeColumnUse::Needed},
    {TreeColumn::Parent, "ID_PARENT", TreeColumnUse::Needed},
    {TreeColumn::IsFolder, "IS_FOLDER", TreeColumnUse::Needed},
    {TreeColumn::IsDeleted, "IS_DELETED", TreeColumnUse::Needed},
    {TreeColumn::Name, "F_NAME", TreeColumnUse::Needed},
    {TreeColumn::Size, "F_SIZE", TreeColumnUse::Needed},
    {TreeColumn::Attr, "F_ATTR", TreeColumnUse::ShownOnly},
    {TreeColumn::Created, "F_CREATE", TreeColumnUse::ShownOnly},
    {TreeColumn::Updated, "F_UPDATE", TreeColumnUse::ShownOnly},
    {TreeColumn::Accessed, "F_ACCESS", TreeColumnUse::ShownOnly},
    {TreeColumn::Flags, "F_FLAGS", TreeColumnUse::SearchOnly},
    {TreeColumn::ChildrenSize, "F_CHILDREN_SIZE", TreeColumnUse::ShownOnly},
}};

constexpr const char *TreeColumnName(TreeColumn column) { return kTreeRow[static_cast<std::size_t>(column)].name; }

// The two select lists of the row: the folder loader's leaves out what only
// the searches select.
enum class TreeSelect { Folder, Search };

constexpr bool Selects(TreeSelect select, const TreeColumnDef &def) {
    return select == TreeSelect::Search || def.use != TreeColumnUse::SearchOnly;
}

// The column's position in the select list; -1 when the list leaves it out.
constexpr int TreePosition(TreeSelect select, TreeColumn column) {
    int position = 0;
    for (const TreeColumnDef &def : kTreeRow) {
        if (def.column == column)
            return Selects(select, def) ? position : -1;
        if (Selects(select, def))
            ++position;
    }
    return -1;
}

constexpr int TreeColumnCount(TreeSelect select) {
    int count = 0;
    for (const TreeColumnDef &def : kTreeRow)
        count += Selects(select, def) ? 1 : 0;
    return count;
}

namespace tree_row {

// A text usable as a template argument.
template <std::size_t N> struct Text {
    char chars[N]{};
    constexpr Text(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            chars[i] = text[i];
    }
};

constexpr std::size_t Length(const char *text) {
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// "SELECT " and the list, the names apart by ", ", then tail.
template <TreeSelect S> constexpr std::size_t ListLength() {
    std::size_t n = Length("SELECT ");
    bool first = true;
    for (const TreeColumnDef &def : kTreeRow)
        if (Selects(S, def)) {
            n += (first ? 0 : 2) + Length(def.name);
            first = false;
        }
    return n;
}

template <TreeSelect S, Text Tail> constexpr auto Statement() {
    std::array<char, ListLength<S>() + sizeof Tail.chars> text{};
    std::size_t at = 0;
    const auto put = [&](const char *part) {
        for (std::size_t i = 0; part[i]; ++i)
            text[at++] = part[i];
    };
    put("SELECT ");
    bool first = true;
    for (const TreeColumnDef &def : kTreeRow)
        if (Selects(S, def)) {
            if (!first)
                put(", ");
            put(def.name);
            first = false;
        }
    put(Tail.chars);
    text[at] = '\0';
    return text;
}

template <TreeSelect S, Text Tail> inline constexpr auto kStatement = Statement<S, Tail>();

} // namespace tree_row

// "SELECT " and the select list's columns in order, followed by tail: a text
// made once, at compile time.
template <TreeSelect S, tree_row::Text Tail = ""> constexpr const char *TreeSelectText() {
    return tree_row::kStatement<S, Tail>.data();
}
