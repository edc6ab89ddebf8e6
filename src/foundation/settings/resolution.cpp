/*
 * Keeps timings as sections of settings files, one standard file shared by the groups and one user
 * file per group. findResolution and the section comparisons load a section through
 * readResolution, which fills missing keys with defaults. Additions and updates both end in
 * saveResolution, which builds the section name from size and VSYNC and keeps a user section only
 * where its timing differs from the standard one. The order of the files matters: the name list
 * takes the standard file first, while refresh rates and findResolution take the user file first.
 * A group without a user file can still read the standard timings but cannot change anything.
 */
#include "foundation/settings/resolution.h"

#include "foundation/app/data_root.h"
#include "foundation/delphi/number_text.h"
#include "foundation/ini/encrypt_ini_file.h"

#include <algorithm>

namespace vx {
namespace {

// These are the key names as stored in the files, odd spellings included. With a changed spelling,
// values already stored under the old key would no longer be found and the defaults would be read
// instead.
const QString kDeLength = QStringLiteral("DE_LENGTH");
const QString kDeHeight = QStringLiteral("DE_HEIGHT");
const QString kVsync = QStringLiteral("VSYNC");
const QString kPixelreate = QStringLiteral("PIXELREATE");
const QString kHPolarity = QStringLiteral("HPOLARITY");
const QString kHActive = QStringLiteral("HACTIVE");
const QString kHFrontPorch = QStringLiteral("H_FrontPorch");
const QString kLineRate = QStringLiteral("LINERATE");
const QString kVPolarity = QStringLiteral("VPOLARITY");
const QString kVActive = QStringLiteral("VACTIVE");
const QString kVFrontPorch = QStringLiteral("V_FrontPorch");
const QString kTestGrideX1 = QStringLiteral("TestGrideX1");
const QString kTestGrideY1 = QStringLiteral("TestGrideY1");
const QString kTestGrideX2 = QStringLiteral("TestGrideX2");
const QString kTestGrideY2 = QStringLiteral("TestGrideY2");

// The resolution name from the stored texts (defaults "1024" and "768").
QString textName(const EncryptIniFile& f, const QString& section) {
    // Joins the texts unconverted, so a name has to match the stored spelling exactly.
    // getRefreshRates and deleteResolution compare this way, while searchFile compares by number.
    return f.readString(section, kDeLength, QStringLiteral("1024")) + u'*' +
           f.readString(section, kDeHeight, QStringLiteral("768"));
}

// The resolution name from the stored numbers (defaults 1024 and 768).
QString numberName(const EncryptIniFile& f, const QString& section) {
    return QStringLiteral("%1*%2")
        .arg(f.readInteger(section, kDeLength, 1024))
        .arg(f.readInteger(section, kDeHeight, 768));
}

// The first section of the file that matches, read into res.
bool searchFile(const EncryptIniFile& f, const QString& name, const QString& vsync, bool byName,
                Resulation& res) {
    // With byName only the section name counts and vsync is ignored. Otherwise the size comes from
    // the stored keys, not from the section name, and VSYNC has to match as exact text, so "60"
    // does not find "60RB". When nothing matches, res keeps its values.
    for (const QString& section : f.sections()) {
        const bool match = byName
                               ? section.compare(name, Qt::CaseInsensitive) == 0
                               : numberName(f, section) == name &&
                                     f.readString(section, kVsync, QStringLiteral("60")) == vsync;
        if (match) {
            ResolutionFiles::readResolution(f, section, res);
            return true;
        }
    }
    return false;
}

// The equality rule of adding a timing: every timing value equal, missing keys read with
// defaults of their own.
bool holdsEqualTiming(const EncryptIniFile& f, const Resulation& res) {
    // Walks all sections whatever their names, unlike sectionHoldsTiming, which looks at one. The
    // defaults also differ from those of readResolution: a section without HACTIVE counts as 136
    // here but is read as 220 there.
    for (const QString& s : f.sections()) {
        if (f.readInteger(s, kDeLength, 1024) == res.deLength &&
            f.readInteger(s, kDeHeight, 768) == res.deHeight &&
            f.readString(s, kVsync, QStringLiteral("60")) == res.vsync &&
            f.readInteger(s, kPixelreate, 1344) == res.pixelreate &&
            f.readInteger(s, kHPolarity, 1) == res.hPolarity &&
            f.readInteger(s, kHActive, 136) == res.hActive &&
            f.readInteger(s, kHFrontPorch, 24) == res.hFrontPorch &&
            f.readInteger(s, kLineRate, 806) == res.lineRate &&
            f.readInteger(s, kVPolarity, 1) == res.vPolarity &&
            f.readInteger(s, kVActive, 6) == res.vActive &&
            f.readInteger(s, kVFrontPorch, 3) == res.vFrontPorch) {
            return true;
        }
    }
    return false;
}

// Compares VSYNC as text, so only the exact text "0" is turned down, not an empty one.
bool isStorable(const Resulation& res) {
    return res.deLength != 0 && res.deHeight != 0 && res.vsync != u"0";
}

// Whether the file holds `section` with the same timing as res.
bool sectionHoldsTiming(const EncryptIniFile& f, const QString& section, const Resulation& res) {
    // A missing section would otherwise be read as pure defaults, and a res holding the default
    // timing, 1024*768 at 60, would seem to be stored there.
    if (!f.sectionExists(section))
        return false;
    Resulation stored;
    ResolutionFiles::readResolution(f, section, stored);
    return stored.sameTimingAs(res);
}

}  // namespace

QString Resulation::sectionName() const {
    // VSYNC is filled in last, so a percent sign in its text is not taken for a placeholder. The
    // result for 1920, 1080 and "60RB" is "1920*1080@60RB".
    return QStringLiteral("%1*%2@%3").arg(deLength).arg(deHeight).arg(vsync);
}

bool Resulation::sameTimingAs(const Resulation& o) const {
    return pixelreate == o.pixelreate && hPolarity == o.hPolarity && hActive == o.hActive &&
           hFrontPorch == o.hFrontPorch && deLength == o.deLength && vsync == o.vsync &&
           lineRate == o.lineRate && vPolarity == o.vPolarity && vActive == o.vActive &&
           vFrontPorch == o.vFrontPorch && deHeight == o.deHeight;
}

ResolutionFiles::ResolutionFiles()
    : standard_(std::make_unique<EncryptIniFile>(configFile(QStringLiteral("Resolution.ini.org")),
                                                 true)) {
    // The array index is the group number. Every slot gets a file, so userFile returns a null
    // pointer only for a group out of range.
    for (int g = 0; g < kGroupCount; ++g) {
        const QString name =
            g == 0 ? QStringLiteral("Resolution.ini") : QStringLiteral("Resolution%1.ini").arg(g);
        user_[static_cast<size_t>(g)] = std::make_unique<EncryptIniFile>(configFile(name), true);
    }
}

// Defined here because the header only forward-declares EncryptIniFile, and the unique pointers
// need the complete type to destroy their files.
ResolutionFiles::~ResolutionFiles() = default;

EncryptIniFile* ResolutionFiles::userFile(int group) const {
    if (group < 0 || group >= kGroupCount)
        return nullptr;
    return user_[static_cast<size_t>(group)].get();
}

void ResolutionFiles::readResolution(const EncryptIniFile& f, const QString& s, Resulation& res) {
    // A fresh object supplies the defaults, so whatever res held before does not leak into keys
    // the section lacks.
    const Resulation d;
    res.hFrontPorch = f.readInteger(s, kHFrontPorch, d.hFrontPorch);
    res.deLength = f.readInteger(s, kDeLength, d.deLength);
    res.pixelreate = f.readInteger(s, kPixelreate, d.pixelreate);
    res.hActive = f.readInteger(s, kHActive, d.hActive);
    res.hPolarity = f.readInteger(s, kHPolarity, d.hPolarity);
    res.vFrontPorch = f.readInteger(s, kVFrontPorch, d.vFrontPorch);
    res.deHeight = f.readInteger(s, kDeHeight, d.deHeight);
    res.lineRate = f.readInteger(s, kLineRate, d.lineRate);
    res.vActive = f.readInteger(s, kVActive, d.vActive);
    res.vPolarity = f.readInteger(s, kVPolarity, d.vPolarity);
    res.vsync = f.readString(s, kVsync, d.vsync);
    // The files hold no edges, so values left over from an earlier timing in res are cleared.
    res.edgeX = 0;
    res.edgeY = 0;
    res.testGrideX1 = static_cast<quint8>(f.readInteger(s, kTestGrideX1, d.testGrideX1));
    res.testGrideY1 = static_cast<quint8>(f.readInteger(s, kTestGrideY1, d.testGrideY1));
    res.testGrideX2 = static_cast<quint8>(f.readInteger(s, kTestGrideX2, d.testGrideX2));
    res.testGrideY2 = static_cast<quint8>(f.readInteger(s, kTestGrideY2, d.testGrideY2));
}

bool ResolutionFiles::getResolutionList(int group, std::vector<ResolutionListEntry>& list,
                                        bool useSectionNames) const {
    // An unknown group gives a null pointer here, which the loop skips, so the caller still gets
    // the standard entries.
    const EncryptIniFile* user = userFile(group);
    for (const EncryptIniFile* f : {static_cast<const EncryptIniFile*>(standard_.get()), user}) {
        if (!f)
            continue;
        for (const QString& section : f->sections()) {
            const QString w = f->readString(section, kDeLength, QStringLiteral("1024"));
            const QString h = f->readString(section, kDeHeight, QStringLiteral("768"));
            const QString name = useSectionNames ? section : w + u'*' + h;
            // The list is not cleared first, so names the caller passed in count as known too. As
            // the standard file comes first, its entry stays when the user file has the same name.
            // With size names, 1920*1080@50 and 1920*1080@60 collapse into one entry.
            const bool known = std::any_of(list.begin(), list.end(), [&](const auto& e) {
                return e.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (known)
                continue;
            // Width weighs more than height: 1920*1080 gives 1920 * 65535 + 1080 = 125828280. The
            // product is formed in 64 bits because large stored widths would overflow an int. A
            // text that is no number counts as 0 and sorts to the front among ordinary sizes.
            const qint64 order = qint64{strToIntDef(w, 0)} * 65535 + strToIntDef(h, 0);
            list.push_back({name, order});
        }
    }
    // With section names, the refresh rates of one size share the same order value. The stable
    // sort keeps them in the order they were added, standard entries before user entries.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    return !list.empty();
}

bool ResolutionFiles::getRefreshRates(int group, const QString& name, QStringList& list) const {
    list.clear();
    const EncryptIniFile* user = userFile(group);
    for (const EncryptIniFile* f : {user, static_cast<const EncryptIniFile*>(standard_.get())}) {
        if (!f)
            continue;
        for (const QString& section : f->sections()) {
            // Uses the stored size texts, the same form getResolutionList gives without section
            // names, so a name from that list can be passed here unchanged.
            if (textName(*f, section) != name)
                continue;
            const QString rate = f->readString(section, kVsync, QStringLiteral("60"));
            if (!list.contains(rate))
                list.append(rate);
        }
    }
    return !list.isEmpty();
}

bool ResolutionFiles::findResolution(int group, const QString& name, const QString& vsync,
                                     bool byName, bool standardOnly, Resulation& res) const {
    const EncryptIniFile* user = userFile(group);
    // The user file goes first, so a user timing hides a standard one that matches the same
    // request.
    if (!standardOnly && user && searchFile(*user, name, vsync, byName, res)) {
        Resulation scratch;
        res.fromStandard = false;
        // The second search only asks whether the standard file matches as well. It reads into
        // scratch so that the user timing already in res is not overwritten.
        res.userOnly = !searchFile(*standard_, name, vsync, byName, scratch);
        return true;
    }
    const bool found = searchFile(*standard_, name, vsync, byName, res);
    // The flags are set even when nothing was found, while the timing values of res stay as they
    // were. Callers have to go by the return value, not by fromStandard.
    res.fromStandard = true;
    res.userOnly = false;
    return found;
}

bool ResolutionFiles::isRBResolution(int group, const Resulation& res) const {
    // A timing that is already reduced blanking is turned down, otherwise the suffix would be
    // added twice and a section such as "1920*1080@60RBRB" looked up.
    if (res.deLength == 0 || res.deHeight == 0 || res.vsync == u"0" || res.vsync.contains(u"RB"))
        return false;
    // The suffix goes into a copy, which is also what gets compared: sameTimingAs includes VSYNC,
    // so res with "60" would never equal a section storing "60RB".
    Resulation rb = res;
    rb.vsync += QStringLiteral("RB");
    const QString section = rb.sectionName();
    if (sectionHoldsTiming(*standard_, section, rb))
        return true;
    const EncryptIniFile* user = userFile(group);
    return user && sectionHoldsTiming(*user, section, rb);
}

namespace {

// The "key=value" lines saveResolution gives a timing's section, in its order.
QStringList timingSectionLines(const Resulation& res) {
    // The keys must keep the same order as the writes in saveResolution, because the two lists are
    // compared line by line. A key added or moved in one place has to change in the other, or an
    // unchanged timing would be written again at each save.
    QStringList lines;
    const auto add = [&lines](const QString& key, qint64 value) {
        lines << key + u'=' + QString::number(value);
    };
    add(kPixelreate, res.pixelreate);
    add(kHPolarity, res.hPolarity);
    add(kHActive, res.hActive);
    add(kHFrontPorch, res.hFrontPorch);
    add(kDeLength, res.deLength);
    // A line break would split the entry, so each one becomes a blank. The replacement works on a
    // copy because it changes the string in place.
    lines << kVsync + u'=' + QString(res.vsync).replace(u'\r', u' ').replace(u'\n', u' ');
    add(kLineRate, res.lineRate);
    add(kVPolarity, res.vPolarity);
    add(kVActive, res.vActive);
    add(kVFrontPorch, res.vFrontPorch);
    add(kDeHeight, res.deHeight);
    for (const auto& [key, value] : {std::pair<const QString&, quint8>{kTestGrideX1, res.testGrideX1},
                                     {kTestGrideY1, res.testGrideY1},
                                     {kTestGrideX2, res.testGrideX2},
                                     {kTestGrideY2, res.testGrideY2}}) {
        // Zero counts get no line, just as saveResolution writes no key for them.
        if (value != 0)
            add(key, value);
    }
    return lines;
}

}  // namespace

bool ResolutionFiles::saveResolution(int group, const Resulation& res) {
    EncryptIniFile* user = userFile(group);
    if (!user || !isStorable(res))
        return false;
    const QString section = res.sectionName();
    // A timing equal to the standard one needs no user copy. Without a standard section
    // there is nothing to equal, so the timing is always stored.
    if (sectionHoldsTiming(*standard_, section, res)) {
        // An earlier user copy has to go, because findResolution would otherwise keep returning it
        // ahead of the standard timing.
        user->eraseSection(section);
        return true;
    }
    // The same timing stored again leaves the file as it was: no change, so no file written
    // (a dialog stores the timings the controller reported at every open).
    if (user->sectionExists(section) && user->sectionValues(section) == timingSectionLines(res))
        return true;
    // Erasing first removes keys that are not written again, such as a grid count that is now
    // zero, and lets the new keys follow in the order timingSectionLines expects.
    user->eraseSection(section);
    user->writeInteger(section, kPixelreate, res.pixelreate);
    user->writeInteger(section, kHPolarity, res.hPolarity);
    user->writeInteger(section, kHActive, res.hActive);
    user->writeInteger(section, kHFrontPorch, res.hFrontPorch);
    user->writeInteger(section, kDeLength, res.deLength);
    user->writeString(section, kVsync, res.vsync);
    user->writeInteger(section, kLineRate, res.lineRate);
    user->writeInteger(section, kVPolarity, res.vPolarity);
    user->writeInteger(section, kVActive, res.vActive);
    user->writeInteger(section, kVFrontPorch, res.vFrontPorch);
    user->writeInteger(section, kDeHeight, res.deHeight);
    const std::pair<const QString&, quint8> grid[] = {{kTestGrideX1, res.testGrideX1},
                                                      {kTestGrideY1, res.testGrideY1},
                                                      {kTestGrideX2, res.testGrideX2},
                                                      {kTestGrideY2, res.testGrideY2}};
    for (const auto& [key, value] : grid) {
        if (value != 0)
            user->writeInteger(section, key, value);
    }
    return true;
}

bool ResolutionFiles::updateResolution(int group, const Resulation& res) {
    const Resulation copy = res;
    return saveResolution(group, copy);
}

bool ResolutionFiles::addResolution(int group, const Resulation& res) {
    const EncryptIniFile* user = userFile(group);
    // Equal timings are looked for under any section name, so a duplicate is refused even if its
    // section is named differently. A user section with the same name but other values does not
    // stop the call; saveResolution replaces it.
    if (!user || holdsEqualTiming(*standard_, res) || holdsEqualTiming(*user, res))
        return false;
    return saveResolution(group, res);
}

bool ResolutionFiles::deleteResolution(int group, const QString& name, quint8 rate) {
    EncryptIniFile* user = userFile(group);
    if (!user)
        return false;
    // The names are gathered before anything is erased, so the file does not change while its
    // sections are being walked.
    QStringList doomed;
    for (const QString& section : user->sections()) {
        if (textName(*user, section) != name)
            continue;
        const std::optional<int> vsync =
            strToInt(user->readString(section, kVsync, QStringLiteral("60")));
        // A VSYNC such as "60RB" does not convert to a number, so with rate 60 only the plain
        // section is taken.
        if (vsync && *vsync == rate)
            doomed.append(section);
    }
    for (const QString& section : doomed) {
        user->eraseSection(section);
    }
    return !doomed.isEmpty();
}

}  // namespace vx
