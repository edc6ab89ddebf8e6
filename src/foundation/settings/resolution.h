#pragma once
// Output timings of the controller's output cards. A standard list is delivered with the
// program (Config/Resolution.ini.org, only read here); each wall group keeps the user
// timings that differ from the standard ones (Config/Resolution.ini for group 0,
// Config/Resolution1.ini .. Resolution3.ini for groups 1..3). All are scrambled settings
// files. Every timing is one section named "<width>*<height>@<VSYNC>"; a reduced-blanking
// timing has a VSYNC text ending in "RB". A resolution name is "<width>*<height>".

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

namespace vx {

class EncryptIniFile;

// One timing. Member defaults are the defaults used when reading a section.
struct Resulation {
    bool fromStandard = false;  // set by findResolution
    bool userOnly = false;      // set by findResolution
    int hFrontPorch = 66;
    int deLength = 1024;  // active width
    int pixelreate = 1344;
    int hActive = 220;
    int hPolarity = 0;
    int vFrontPorch = 5;
    int deHeight = 768;  // active height
    int lineRate = 806;
    int vActive = 0;
    int vPolarity = 0;
    QString vsync = QStringLiteral("60");
    int edgeX = 0;  // carried with a timing by the controller dialogs, never stored here
    int edgeY = 0;
    quint8 testGrideX1 = 16;  // test pattern grid counts
    quint8 testGrideY1 = 10;
    quint8 testGrideX2 = 32;
    quint8 testGrideY2 = 20;

    // The section name "%d*%d@%s".
    QString sectionName() const;
    // The same timing: every timing value equal (VSYNC as exact text); the flags, the edges
    // and the test-grid bytes are not compared.
    bool sameTimingAs(const Resulation& other) const;
};

// A resolution list entry and the number it is sorted by (width * 65535 + height).
struct ResolutionListEntry {
    QString name;
    qint64 order = 0;
};

class ResolutionFiles {
public:
    static constexpr int kGroupCount = 4;

    // Opens the standard file and the four user files in Config/ (with AutoSave).
    ResolutionFiles();
    ~ResolutionFiles();
    ResolutionFiles(const ResolutionFiles&) = delete;
    ResolutionFiles& operator=(const ResolutionFiles&) = delete;

    // Reads one section's keys with the member defaults of Resulation; the edges become 0,
    // the flags are left as they are.
    static void readResolution(const EncryptIniFile& file, const QString& section, Resulation& res);

    // Adds one entry per section of the standard file and then of the group's user file
    // (the section name, or "<DE_LENGTH>*<DE_HEIGHT>" texts), skipping names already in the
    // list (compared without case), then sorts the list by width * 65535 + height. True when
    // the list is not empty.
    bool getResolutionList(int group, std::vector<ResolutionListEntry>& list,
                           bool useSectionNames) const;
    // Replaces list with the VSYNC texts of every section whose resolution name is `name`,
    // from the user file first and then the standard file, without repeats. True when the
    // list is not empty.
    bool getRefreshRates(int group, const QString& name, QStringList& list) const;
    // Looks in the group's user file (unless standardOnly) and then the standard file, by
    // section name (byName, without case) or by resolution name and exact VSYNC text.
    bool findResolution(int group, const QString& name, const QString& vsync, bool byName,
                        bool standardOnly, Resulation& res) const;
    // Whether a reduced-blanking variant of res ("...RB" section with the same timing) is
    // in the standard file or the group's user file.
    bool isRBResolution(int group, const Resulation& res) const;
    // Stores res as a user timing of the group, or removes the user copy when it equals the
    // standard timing of its section. False (nothing changed) for a zero width or height or
    // a VSYNC of "0".
    bool saveResolution(int group, const Resulation& res);
    bool updateResolution(int group, const Resulation& res);
    // Saves res as a new user timing; false when either file already holds the same timing.
    bool addResolution(int group, const Resulation& res);
    // Erases the group's user timings of that resolution name whose VSYNC is the whole
    // number `rate`; sections whose VSYNC is no plain number (reduced blanking) are left.
    // True when at least one was erased.
    bool deleteResolution(int group, const QString& name, quint8 rate);

    const EncryptIniFile& standardFile() const { return *standard_; }
    // The group's user file; nullptr for a group outside 0..3.
    EncryptIniFile* userFile(int group) const;

private:
    std::unique_ptr<EncryptIniFile> standard_;
    std::array<std::unique_ptr<EncryptIniFile>, kGroupCount> user_;
};

}  // namespace vx
