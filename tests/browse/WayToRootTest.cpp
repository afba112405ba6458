// How far the parent links of a damaged report lead from an item towards the root.
#include "BrowseFixture.h"

#include "browse/WayToRoot.h"

namespace {

// Rows 1–3 form a chain up to the root, though 3 sits below a file; 4 and 5 lead to the absent
// parent 999; 6 and 7 name each other as parent; 8 is its own parent.
TEST_F(BrowseTest, WayToRootTellsWhereTheLinksBreak) {
    Row(1, -1, true, QStringLiteral("top"));
    Row(2, 1, false, QStringLiteral("file"));
    Row(3, 2, false, QStringLiteral("under a file"));
    Row(4, 999, true, QStringLiteral("orphan"));
    Row(5, 4, false, QStringLiteral("in the orphan"));
    Row(6, 7, true, QStringLiteral("six"));
    Row(7, 6, true, QStringLiteral("seven"));
    Row(8, 8, false, QStringLiteral("own parent"));
    using Kind = WayToRoot::Kind;
    struct Case {
        qint64 id;
        Kind kind;
        qint64 at;
        const char *name;
    } cases[] = {
        {2, Kind::Reached, -1, ""},          {1, Kind::Reached, -1, ""},
        {3, Kind::UnderFile, 2, "file"},     {5, Kind::MissingParent, 999, ""},
        {4, Kind::MissingParent, 999, ""},   {6, Kind::Ring, 7, "seven"},
        {8, Kind::Ring, 8, "own parent"},    {42, Kind::NoItem, 42, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // From 6 the walk goes to 7 and back to 6, so the ring is reported at 7 ("seven"); the
        // absent id 42 comes back as NoItem with at = 42.
        const WayToRoot way = FindWayToRoot(db.get(), c.id);
        EXPECT_EQ(way.kind, c.kind);
        EXPECT_EQ(way.at, c.at);
        EXPECT_EQ(way.name, QString::fromUtf8(c.name));
    }
}

} // namespace
