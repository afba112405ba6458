/*
 * Tests LoadFolderChildren, which runs kFolderChildrenSql for one parent id and builds a
 * TDirectoryList record and a folder-tree node for each row. It links record and node both ways
 * and sets each node's check state from its stored mark or from its folder. Damaged rows, 64-bit
 * ids and sizes, and parent links that loop are covered. So are the report root made from the
 * report file's path, the record count kept by TDirectoryList::LiveCount, and
 * RefreshMarksAlongPath, which rewrites states for a chain of ids given child first. Several tests
 * check that loading stores no marks.
 */
#include "BrowseFixture.h"

#include "browse/utExpand.h"

// The exact text is pinned, spacing included. %lld takes the parent id, and the ordering puts
// folders ahead of files and compares names upper-cased.
TEST(FolderLoaderStatement, IsTheTextTheLoaderHasAlwaysRun) {
    // Built from the row's definition; written out here.
    EXPECT_STREQ(kFolderChildrenSql,
                 "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, "
                 "F_ACCESS, F_CHILDREN_SIZE FROM struct_drive_table      WHERE (id_parent = %lld) ORDER BY "
                 "IS_FOLDER DESC, upper(F_NAME)");
}

TEST_F(BrowseTest, LoadsFoldersFirstThenUpperCasedNamesWithHiddenFileNodes) {
    Row(1, -1, true, QStringLiteral("beta"));
    Row(2, -1, true, QStringLiteral("Alpha"));
    Row(3, -1, false, QStringLiteral("zeta.txt"), 10);
    Row(4, -1, false, QStringLiteral("_under.txt"));
    Row(5, -1, false, QStringLiteral("B.txt"));
    Row(6, -1, true, QStringLiteral("a_sub")); // "_" (0x5F) sorts after upper-cased letters
    Row(10, 1, true, QStringLiteral("inner"));
    Row(11, 2, false, QStringLiteral("only-file.bin"));
    CheckNode *rootNode = MakeRoot();

    // The count covers folders and files alike, three of each.
    EXPECT_EQ(LoadFolderChildren(db.get(), folderTree, rootNode, *root), 6);
    // Upper-cased, A_SUB follows ALPHA because '_' is above 'L', and among the files _UNDER.TXT
    // comes last because '_' is above 'Z'. The three files are listed with a leading ~ as hidden
    // nodes.
    EXPECT_EQ(ChildNames(rootNode), (QStringList{"Alpha", "a_sub", "beta", "~B.txt", "~zeta.txt", "~_under.txt"}));
    EXPECT_EQ(root->Children().size(), 6u);
    // Each record finds its node, and that node finds the same record back.
    for (const auto &child : root->Children())
        EXPECT_EQ(RecordOfNode(folderTree, child->FolderNode(folderTree)), child.get());

    CheckNode *alpha = ChildNamed(rootNode, "Alpha");
    CheckNode *beta = ChildNamed(rootNode, "beta");
    CheckNode *sub = ChildNamed(rootNode, "a_sub");
    // The subfolder probe gives an expand button before anything is loaded.
    EXPECT_TRUE(folderTree.HasChildren(beta));
    // a_sub has no rows below it. The probe looks for subfolders only, which is why Alpha's button
    // is set by hand below.
    EXPECT_FALSE(folderTree.HasChildren(sub));
    EXPECT_TRUE(folderTree.HasChildren(rootNode));

    // Loading a folder of files only takes its expand button away (given
    // here by hand), although its file gets a hidden node.
    folderTree.SetHasChildren(alpha, true);
    EXPECT_EQ(LoadFolderChildren(db.get(), folderTree, alpha, *RecordOfNode(folderTree, alpha)), 1);
    EXPECT_EQ(ChildNames(alpha), QStringList{"~only-file.bin"});
    folderTree.DeleteChildren(alpha); // what is left is the has-children mark alone
    EXPECT_FALSE(folderTree.HasChildren(alpha));
    LoadFolderChildren(db.get(), folderTree, beta, *RecordOfNode(folderTree, beta));
    folderTree.DeleteChildren(beta);
    // beta keeps its button after the same steps because its child inner is a folder.
    EXPECT_TRUE(folderTree.HasChildren(beta));

    // Nothing is stored by loading when no state changed.
    EXPECT_EQ(StoredMark(-1), -1);
    EXPECT_EQ(StoredMark(2), -1);
}

TEST_F(BrowseTest, RecordFieldsComeFromTheRowAndFoldersTakeTheirChildrenSize) {
    const qint64 bigId = 5000000000LL; // does not fit in 32 bits
    // After the name come size 7, a creation date in day-first form, the deleted flag, and a
    // children size that the folder record takes in place of its own size.
    Row(bigId, -1, true, QStringLiteral("Папка"), 7, "21.10.2013 14:05:09", true, 123456789012LL);
    Row(bigId + 1, bigId, false, QStringLiteral("f.txt"), 5000000000LL);
    // A comment with text between blanks counts as a comment for the folder.
    PutMarks(db.get(), {{bigId, 0, 0, 0, "  a note "}});
    // A ticked row whose comment is only blanks: the mark shows, no comment.
    PutMarks(db.get(), {{bigId + 1, 1, 1, 0, " \t "}});
    CheckNode *rootNode = MakeRoot();
    LoadFolderChildren(db.get(), folderTree, rootNode, *root);
    ASSERT_EQ(root->Children().size(), 1u);
    TDirectoryList &folder = *root->Children()[0];
    EXPECT_EQ(folder.id, bigId);
    EXPECT_EQ(folder.id_parent, -1);
    EXPECT_EQ(folder.Name().toString(), QStringLiteral("Папка"));
    EXPECT_EQ(folder.size, 123456789012LL);
    EXPECT_TRUE(folder.isFolder);
    EXPECT_TRUE(folder.isDeleted);
    EXPECT_EQ(folder.f_attr, 32);
    EXPECT_DOUBLE_EQ(folder.f_create, ParseReportDate("2013-10-21 14:05:09"));
    EXPECT_TRUE(folder.HasComment());
    EXPECT_EQ(folder.im_ind, -1);

    LoadFolderChildren(db.get(), folderTree, folder.FolderNode(folderTree), folder);
    ASSERT_EQ(folder.Children().size(), 1u);
    EXPECT_EQ(folder.Children()[0]->size, 5000000000LL);
    EXPECT_EQ(folder.Children()[0]->id_parent, bigId);
    EXPECT_FALSE(folder.Children()[0]->HasComment());
    // The file is ticked from its own row with checked 1, even though its comment was dropped.
    EXPECT_EQ(folderTree.GetCheckState(folder.Children()[0]->FolderNode(folderTree)), CheckState::Ticked);
}

TEST_F(BrowseTest, DamagedRowsLoadWithoutHarm) {
    // The first row has a NULL id and a NULL name. The second has text where numbers belong, a
    // name cast from raw bytes and dates that do not parse.
    ExecStatements(db.get(),
                   "INSERT INTO struct_drive_table VALUES(NULL, -1, 1, NULL, NULL, NULL, NULL, NULL, 'x', '', NULL, NULL);"
                   "INSERT INTO struct_drive_table VALUES(7, -1, 0, 0, CAST(x'41ff00' AS TEXT), 'big', 'attr', 'garbage', '2013-99-99', '1', 0, 0);");
    // A row with the root's own identifier is left out: ticking it would
    // tick the whole report, and it would hold the top level again.
    Row(-1, -1, true, QStringLiteral("root again"));
    CheckNode *rootNode = MakeRoot();
    // Only the two damaged rows load; the root-id row is not counted.
    EXPECT_EQ(LoadFolderChildren(db.get(), folderTree, rootNode, *root), 2);
    EXPECT_FALSE(ChildNamed(rootNode, "root again"));
    // Unreadable or missing dates fall back to whatever an empty text parses to.
    const double y1980 = ParseReportDate(QString());
    for (const auto &child : root->Children()) {
        EXPECT_DOUBLE_EQ(child->f_create, y1980);
        EXPECT_DOUBLE_EQ(child->f_update, y1980);
    }
}

TEST_F(BrowseTest, BrokenParentLinksShowAFolderInsideItselfButLoadOnlyOnRequest) {
    // 10 is its own parent, and 11 (below 10) claims to be the parent of 10 again.
    Row(10, -1, true, QStringLiteral("top"));
    Row(10, 10, true, QStringLiteral("self"));
    Row(11, 10, true, QStringLiteral("child"));
    Row(10, 11, true, QStringLiteral("back-up"));
    CheckNode *rootNode = MakeRoot();
    LoadFolderChildren(db.get(), folderTree, rootNode, *root);
    CheckNode *level = ChildNamed(rootNode, "top");
    ASSERT_TRUE(level);
    // Each load adds one level and ends; walking down five times stays finite.
    for (int depth = 0; depth < 5; ++depth) {
        TDirectoryList *record = RecordOfNode(folderTree, level);
        // Both self and child have parent 10, and self's id is 10 again, so every level it opens
        // repeats the same two rows. back-up, with parent 11, is never reached because child is
        // never loaded.
        EXPECT_EQ(LoadFolderChildren(db.get(), folderTree, level, *record), 2);
        level = ChildNamed(level, "self");
        ASSERT_TRUE(level);
    }
    // The root node and top, then two nodes for each of the five loads.
    EXPECT_EQ(folderTree.TotalCount(), 2 + 5 * 2);
    EXPECT_TRUE(folderTree.HasChildren(level)); // still expandable, never loaded by itself
}

TEST_F(BrowseTest, ChildrenTakeTheFolderStateAndTheirOwnStoredMarksWin) {
    Row(1, -1, true, QStringLiteral("F"));
    Row(2, 1, false, QStringLiteral("a"));
    Row(3, 1, false, QStringLiteral("b"));
    Row(4, 1, false, QStringLiteral("c"));
    PutMarks(db.get(), {{1, 2, 1, 0}, // F was ticked, then b unticked on its own
                        {3, 0, 0, 0}});
    CheckNode *rootNode = MakeRoot();
    LoadFolderChildren(db.get(), folderTree, rootNode, *root);
    CheckNode *f = ChildNamed(rootNode, "F");
    // The main window's handlers are not run from the loader's thread.
    int events = 0;
    // Counters on both handlers. The load must neither fire them nor leave them cleared.
    folderTree.OnChecking = [&](CheckNode *, CheckState &, bool &) { ++events; };
    folderTree.OnChecked = [&](CheckNode *) { ++events; };

    LoadFolderChildren(db.get(), folderTree, f, *RecordOfNode(folderTree, f));
    EXPECT_EQ(events, 0);
    ASSERT_TRUE(folderTree.OnChecking && folderTree.OnChecked); // given back
    EXPECT_EQ(folderTree.GetCheckState(ChildNamed(f, "a")), CheckState::Ticked);
    EXPECT_EQ(folderTree.GetCheckState(ChildNamed(f, "b")), CheckState::Unticked);
    EXPECT_EQ(folderTree.GetCheckState(ChildNamed(f, "c")), CheckState::Ticked);
    // The folder keeps the partly-ticked state from its row's checked 2, while the unmarked a and
    // c follow its whole mark of 1.
    EXPECT_EQ(folderTree.GetCheckState(f), CheckState::PartlyTicked);
    // Loading stores nothing.
    EXPECT_EQ(StoredMark(1), 2);
    EXPECT_EQ(StoredMark(2), -1);
}

TEST_F(BrowseTest, APartlyTickedFolderLastTickedAsAWholeGivesUnmarkedChildrenTicks) {
    // With only b marked unticked, a is ticked from F's last whole mark 1. F itself shows its
    // partly-ticked row both before and after the load.
    Row(1, -1, true, QStringLiteral("F"));
    Row(2, 1, false, QStringLiteral("a"));
    Row(3, 1, false, QStringLiteral("b"));
    PutMarks(db.get(), {{1, 2, 1, 0},
                        {3, 0, 0, 0}});
    CheckNode *rootNode = MakeRoot();
    LoadFolderChildren(db.get(), folderTree, rootNode, *root);
    CheckNode *f = ChildNamed(rootNode, "F");
    EXPECT_EQ(folderTree.GetCheckState(f), CheckState::PartlyTicked); // its own mark, through the checking path
    LoadFolderChildren(db.get(), folderTree, f, *RecordOfNode(folderTree, f));
    EXPECT_EQ(folderTree.GetCheckState(ChildNamed(f, "a")), CheckState::Ticked);
    EXPECT_EQ(folderTree.GetCheckState(ChildNamed(f, "b")), CheckState::Unticked);
    EXPECT_EQ(folderTree.GetCheckState(f), CheckState::PartlyTicked);
    EXPECT_EQ(StoredMark(2), -1); // loading stores nothing for the children
}

TEST_F(BrowseTest, RootIsNamedAfterTheReportFileAndHoldsItsStoredMark) {
    PutMarks(db.get(), {{-1, 1, 1, 0}});
    struct Case { const char *path; const char *name; } cases[] = {
        {"/home/user/reports/drive.veskrep", "drive.veskrep"},
        {"C:\\Reports\\old.veskrep", "old.veskrep"},
        {"plain.veskrep", "plain.veskrep"},
    };
    for (const Case &c : cases) {
        // The name is the text after the last slash or backslash, or the whole path when it has
        // neither.
        auto r = MakeReportRoot(db.get(), QString::fromUtf8(c.path));
        EXPECT_EQ(r->Name().toString(), QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(r->id, kReportRootId);
        EXPECT_EQ(r->id_parent, 0);
        EXPECT_TRUE(r->isFolder);
        EXPECT_EQ(r->im_ind, 0);
    }
    CheckNode *rootNode = MakeRoot();
    // The root's state comes from the row for id -1 that was stored before MakeRoot.
    EXPECT_EQ(folderTree.GetCheckState(rootNode), CheckState::Ticked);
    EXPECT_EQ(root->FolderNode(folderTree), rootNode);
    // Its creation time is the current time, within one hour (1/24 of a day).
    EXPECT_NEAR(root->f_create, ToDayNumber(QDateTime::currentDateTime()), 1.0 / 24);

    const auto selectAllRecord =
        TDirectoryList::Make(nullptr, u"Выделить все", kSelectAllId, 0, 0, false, false, 0, 0, 0, 0);
    TDirectoryList &selectAll = *selectAllRecord;
    EXPECT_EQ(kSelectAllId, 0xFFFFEFFFLL);
    EXPECT_EQ(selectAll.im_ind, 0);
    EXPECT_FALSE(selectAll.HasComment()); // no connection: no comment
}

TEST_F(BrowseTest, DestroyingTheRootDestroysEveryLoadedRecord) {
    const int before = TDirectoryList::LiveCount();
    Row(1, -1, true, QStringLiteral("a"));
    Row(2, 1, true, QStringLiteral("b"));
    Row(3, 2, false, QStringLiteral("c"));
    Row(4, -1, false, QStringLiteral("d"));
    CheckNode *rootNode = MakeRoot();
    LoadFolderChildren(db.get(), folderTree, rootNode, *root);
    CheckNode *a = ChildNamed(rootNode, "a");
    LoadFolderChildren(db.get(), folderTree, a, *RecordOfNode(folderTree, a));
    CheckNode *b = folderTree.FirstChild(a);
    LoadFolderChildren(db.get(), folderTree, b, *RecordOfNode(folderTree, b));
    // Five records: the root made by MakeRoot, a and d at the top, b under a, and c under b.
    EXPECT_EQ(TDirectoryList::LiveCount(), before + 5);

    // Released children come back empty and load again.
    RecordOfNode(folderTree, a)->ReleaseChildren();
    folderTree.DeleteChildren(a);
    // Releasing a's children destroys b and, through b, c. a is left with no list at all.
    EXPECT_EQ(TDirectoryList::LiveCount(), before + 3);
    EXPECT_FALSE(RecordOfNode(folderTree, a)->HasChildrenList());
    EXPECT_TRUE(RecordOfNode(folderTree, a)->Children().empty());

    folderTree.Clear();
    root.reset();
    // Clearing the tree and dropping the root frees the records that remain.
    EXPECT_EQ(TDirectoryList::LiveCount(), before);
}

TEST_F(BrowseTest, RefreshMarksAlongPathRewritesLoadedNodesOnly) {
    Row(1, -1, true, QStringLiteral("a"));
    Row(2, 1, true, QStringLiteral("b"));
    Row(3, 2, false, QStringLiteral("c"));
    CheckNode *rootNode = MakeRoot();
    LoadFolderChildren(db.get(), folderTree, rootNode, *root);
    CheckNode *a = ChildNamed(rootNode, "a");
    LoadFolderChildren(db.get(), folderTree, a, *RecordOfNode(folderTree, a));
    CheckNode *b = folderTree.FirstChild(a);

    // The marks are written after the loads, so only the refresh can bring them into the nodes.
    PutMarks(db.get(), {{-1, 2, 0, 0},
                        {1, 2, 0, 0},
                        {2, 1, 1, 0},
                        {3, 1, 1, 0}});
    // The path runs from c up to the root. c has no node because b was never loaded, so only the
    // three loaded nodes change.
    RefreshMarksAlongPath({3, 2, 1, -1}, folderTree, db.get());
    EXPECT_EQ(folderTree.GetCheckState(rootNode), CheckState::PartlyTicked);
    EXPECT_EQ(folderTree.GetCheckState(a), CheckState::PartlyTicked);
    EXPECT_EQ(folderTree.GetCheckState(b), CheckState::Ticked);
    EXPECT_EQ(folderTree.ChildCount(b), 0); // b's children are not loaded: the walk ends there
}

