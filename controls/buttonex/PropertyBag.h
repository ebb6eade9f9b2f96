#pragma once
// The store a host keeps a control's design in: values under keys that match
// without regard to case, a default for an absent key, nothing stored for a
// value equal to its default. Saved as a small text file of "key = value" lines.
#include "controls/buttonex/Picture.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

Q_DECLARE_METATYPE(PictureRef)
Q_DECLARE_METATYPE(FontRef)

class PropertyBag
{
public:
    // The value under name, or defaultValue when the bag has none.
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue = QVariant()) const;
    // Stores value under name, unless it equals defaultValue (then any earlier
    // value under that name goes).
    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue = QVariant());

    bool contains(const QString &name) const;
    QStringList keys() const; // as written, in order
    int count() const { return int(m_entries.size()); }

    // Equality as the store sees it: numbers and Booleans by value (True = -1),
    // strings exactly, fonts by value, pictures by object (or both unassigned).
    static bool SameValue(const QVariant &a, const QVariant &b);

    // Text form. Picture entries name files relative to baseFolder. Lines that
    // cannot be read are passed over; their count goes to *skipped.
    static PropertyBag fromText(const QString &text, const QString &baseFolder, int *skipped = nullptr);
    // Reads a design file; an unreadable file gives an empty bag and false.
    static PropertyBag load(const QString &path, bool *ok = nullptr, int *skipped = nullptr);
    // The text form; pictures loaded from a file in baseFolder are written by
    // name, other images are saved beside as "<key>.png" when saveImages is set.
    QString toText(const QString &baseFolder, bool saveImages = false) const;
    bool save(const QString &path) const;

private:
    int indexOf(const QString &name) const;
    QList<QPair<QString, QVariant>> m_entries;
};
