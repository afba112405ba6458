#pragma once
// A record's name: its UTF-16 units behind one pointer, 8 bytes in the
// record instead of a QString's 24 and its shared-data header. A large
// folder holds a million of them.
#include <QString>
#include <QStringView>

class RecordName {
public:
    RecordName() = default;
    explicit RecordName(const QString &text);
    ~RecordName();
    RecordName(const RecordName &) = delete;
    RecordName &operator=(const RecordName &) = delete;

    QStringView View() const;
    // A copy: it may outlive the record.
    operator QString() const { return View().toString(); }
    QString toString() const { return View().toString(); }

    friend bool operator==(const RecordName &a, const QString &b) { return a.View() == QStringView(b); }
    friend bool operator==(const QString &a, const RecordName &b) { return b == a; }

private:
    // The length, then the units right behind it; null for an empty name.
    struct Stored {
        qsizetype length;
    };
    static char16_t *UnitsOf(Stored *stored) { return reinterpret_cast<char16_t *>(stored + 1); }
    Stored *m_stored = nullptr;
};
