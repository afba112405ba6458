#pragma once
// The image module: the small pictures drawn over items and on the status bar.
#include "platform/ImageList.h"

class QPainter;

class TdmImg {
public:
    TdmImg();

    // Image 14 marks a deleted item on the status bar.
    ImageList ilObjType{QSize(16, 16)};
    // Image 11 is the comment mark drawn over tree items.
    ImageList ilFantom{QSize(16, 16)};

    static constexpr int kDeletedImage = 14;
    static constexpr int kCommentImage = 11;

    // Draws image index of ilFantom at (x - 2, y - 7); a negative index draws nothing.
    void DrawOverlay(QPainter &painter, int x, int y, int index) const;
};

// The one instance, created on first use and kept until the program ends.
TdmImg &dmImg();

// Registers the pictures compiled into the application library.
void InitAppResources();
