/*
 * Stores the local source list and its group tree as fixed-layout binary files with one member
 * list per group, or as keys of an INI section, and reads both forms back. The list owns the
 * sources and the tree nodes hold plain pointers to them, so a load fills the list first and then
 * resolves group members by identifier. On the binary path the size of the source file is checked
 * against its record count before the list is touched, and a save looks at the file in place again
 * before replacing it. Groups are written parent first under dotted paths such as "LocalNode.0",
 * and the loader rebuilds those paths to find the children. What a load finds wrong travels in a
 * LoadReport, which damagedSourceFileText turns into the operator's message.
 */
#include "codecs/sources/catalogue_files.h"

#include "codecs/decoder_texts.h"
#include "foundation/app/file_io.h"
#include "foundation/app/stored_file.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/date_time.h"
#include "foundation/delphi/format_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/text/fixed_text.h"
#include "foundation/text/gbk_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <array>
#include <cstring>
#include <map>
#include <set>

namespace vx::codecs {

namespace {

// ---- fixed-layout helpers ----

// A text field of N bytes holds at most N - 1 bytes of text, read and written alike: a field
// filled to its last byte reads as the text a save writes back, so an identifier that scenes
// and plans name stays the same after the next save.
void catPutText(QByteArray& rec, int offset, int size, const QString& text) {
    const QByteArray b = gbkFieldBytes(text, size - 1);
    // Copies the text bytes alone. The closing NUL and the rest of the field come from the zero
    // fill of the record, so a record must be created zero-filled and each field written once.
    std::memcpy(rec.data() + offset, b.constData(), static_cast<std::size_t>(b.size()));
}

QString getText(QByteArrayView rec, int offset, int size) {
    return gbkFieldText(rec.sliced(offset, size), size - 1);
}

void catPutInt(QByteArray& rec, int offset, qint32 v) {
    qToLittleEndian<qint32>(v, rec.data() + offset);
}

qint32 catGetInt(QByteArrayView rec, int offset) {
    // Reads four bytes without a bounds check: callers make sure first that the header or the
    // record is complete.
    return qFromLittleEndian<qint32>(rec.data() + offset);
}

QString configPath(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name);
}

// Camera passwords live in these files: readable by their owner only.
bool writeOwnerOnly(const QString& path, const QByteArray& data) {
    if (!writeFileAtomic(path, data)) {
        decoderDebugLog(QStringLiteral("保存失败: %1").arg(path));
        return false;
    }
    // Set after the write, because the write puts a new file under this name and the permissions
    // belong to that file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QString memberListPath(const QString& folder, const QString& id) {
    return configPath(folder, id + QStringLiteral(".dat"));
}

}  // namespace

// ---- Source file ----

QByteArray encodeSourceFile(const DecSourceList& list, double savedAt) {
    // The count takes bytes 0 to 3 and the save time bytes 8 to 15; bytes 4 to 7 stay zero and
    // keep the double on an 8-byte boundary.
    QByteArray out(kSourceHeaderSize, '\0');
    catPutInt(out, 0, list.count());
    qToLittleEndian<double>(savedAt, out.data() + 8);
    for (int i = 0; i < list.count(); ++i) {
        const DecSource& s = *list.at(i);
        // A fresh zero-filled record per source keeps the gaps before the integers zero. The
        // identifier ends at byte 41 and the type starts at 44; the address ends at 48 + 129 = 177
        // and the port starts at 180. The last integer ends at 528 + 4 = 532, the record size.
        QByteArray r(kSourceRecordSize, '\0');
        catPutText(r, 0, 41, s.idStr());
        catPutInt(r, 44, s.type);
        catPutText(r, 48, kSourceAddressBytes + 1, s.ip);
        catPutInt(r, 180, s.port);
        catPutInt(r, 184, s.protocol);
        catPutText(r, 188, kSourceAccountBytes + 1, s.userName);
        catPutText(r, 222, kSourceAccountBytes + 1, s.password);
        catPutText(r, 256, kSourceNameBytes + 1, s.storedName());
        // The profile is stored by its identifier, since the pointer means nothing in another run;
        // a source without a profile gets an empty field.
        catPutText(r, 385, 41, s.factory ? s.factory->id : QString());
        catPutInt(r, 428, s.quality);
        catPutInt(r, 432, s.channel);
        catPutInt(r, 436, s.subChannel);
        catPutInt(r, 440, s.sdkPort);
        catPutText(r, 444, kSourceLocalBytes + 1, s.localId);
        catPutText(r, 477, kSourceLocalBytes + 1, s.localPwd);
        catPutText(r, 510, kSourceServerIpBytes + 1, s.server28181Ip);
        catPutInt(r, 528, s.server28181Port);
        out += r;
    }
    return out;
}

namespace {

// What is wrong with a source file of `size` bytes that begins with `header` (its first
// kSourceHeaderSize bytes, fewer when it is shorter); empty when nothing is.
QString sourceFileDamage(QByteArrayView header, qint64 size) {
    // An empty file counts as whole, so it is neither reported nor copied aside.
    if (size == 0)
        return {};
    if (size < kSourceHeaderSize || header.size() < kSourceHeaderSize)
        return QStringLiteral("the header is cut short");
    // Held in 64 bits so that the product with the record size below cannot overflow, whatever
    // count the header states.
    const qint64 stated = catGetInt(header, 0);
    if (stated < 0)
        return QStringLiteral("the record count %1 is not a count").arg(stated);
    const qint64 records = size - kSourceHeaderSize;
    // The match must be exact. A count of 3 needs 3 * 532 = 1596 bytes after the header, a file of
    // 1612 bytes; one byte more or less makes the whole file damaged, because the record
    // boundaries can no longer be relied on.
    if (records != stated * kSourceRecordSize)
        return QStringLiteral("the record count %1 does not match the %2 bytes of records")
            .arg(stated)
            .arg(records);
    return {};
}

QString sourceFileDamage(QByteArrayView data) {
    // The view is cut to what is there, since first() must not be asked for more bytes than the
    // data has; the full size goes along separately.
    return sourceFileDamage(data.first(std::min<qsizetype>(data.size(), kSourceHeaderSize)),
                            data.size());
}

constexpr std::array<RegisteredText, 3> kCatalogueTexts{{
    {"SDecSourceFileDamaged",
     u"视频源文件 %s 已损坏，没有加载任何视频源和分组。损坏的文件已保留为 %s。"},
    {"SDecSourceFileDamagedNotMoved",
     u"视频源文件 %s 已损坏，没有加载任何视频源和分组，也无法为其保留副本。处理该文件之前，"
     u"视频源不会保存。"},
    {"SDecSourceFileUnreadable",
     u"无法读取视频源文件 %s，没有加载任何视频源和分组。该文件保持原样，不会被覆盖。"},
}};

QString catalogueText(const char* name) {
    // The initializer of a local static runs once, even with several threads, so the texts are
    // registered before the first lookup and not again.
    static const bool registered = [] {
        registerLanguageTexts(kCatalogueTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

}  // namespace

std::span<const RegisteredText> catalogueFileTexts() {
    // The span points at a constant with static lifetime, so a caller may keep it.
    return kCatalogueTexts;
}

QString damagedSourceFileText(const LoadReport& report) {
    // An unreadable file is reported ahead of a damaged one, since nothing is known of its
    // content. For a damaged file, keptAs decides which of the two texts is used: an empty name
    // means that no copy exists.
    if (!report.unreadableFile.isEmpty())
        return delphiFormat(catalogueText("SDecSourceFileUnreadable"),
                            {QDir::toNativeSeparators(report.unreadableFile)});
    if (report.damagedFile.isEmpty())
        return {};
    const QString file = QDir::toNativeSeparators(report.damagedFile);
    if (report.keptAs.isEmpty())
        return delphiFormat(catalogueText("SDecSourceFileDamagedNotMoved"), {file});
    return delphiFormat(catalogueText("SDecSourceFileDamaged"),
                        {file, QDir::toNativeSeparators(report.keptAs)});
}

bool isDamagedSourceFile(QByteArrayView data) {
    return !sourceFileDamage(data).isEmpty();
}

LoadReport decodeSourceFile(const QByteArray& data, DecSourceList& list,
                            const DecSrcFactoryMgr* factories) {
    LoadReport report;
    // Checked before the list is cleared, so a refused file leaves the caller's sources in place.
    // It also vouches for the count and the slices below.
    if (const QString damage = sourceFileDamage(data); !damage.isEmpty()) {
        report.problems << damage;
        return report;
    }
    if (data.isEmpty())
        return report;
    const qint64 count = catGetInt(data, 0);
    // From here on the old sources are gone. A tree that pointed at them has to be cleared or
    // loaded again before it is used.
    list.clear();
    for (qint64 i = 0; i < count; ++i) {
        // A view into data, not a copy. The 64-bit index keeps the offset in 64 bits as well.
        const QByteArrayView r = QByteArrayView(data).sliced(
            kSourceHeaderSize + i * kSourceRecordSize, kSourceRecordSize);
        // Offsets and sizes mirror encodeSourceFile and must change together with it. The plain
        // 129, 34, 33 and 17 here are the kSource...Bytes limits plus one for the NUL.
        auto s = std::make_unique<DecSource>(getText(r, 0, 41));
        // The field is four bytes wide but just the low byte counts: a stored 300 reads as 300 &
        // 0xFF = 44. Protocol, quality and both channel numbers are treated the same way.
        s->type = catGetInt(r, 44) & 0xFF;
        s->ip = getText(r, 48, 129);
        s->port = catGetInt(r, 180);
        s->protocol = catGetInt(r, 184) & 0xFF;
        s->userName = getText(r, 188, 34);
        s->password = getText(r, 222, 34);
        s->setDispName(getText(r, 256, 129));
        // The source keeps the resolved pointer, not the stored identifier. Loaded without
        // factories it has no profile, and the next encodeSourceFile writes an empty identifier
        // for it.
        s->factory = factories ? factories->findById(getText(r, 385, 41)) : nullptr;
        s->quality = catGetInt(r, 428) & 0xFF;
        s->channel = catGetInt(r, 432) & 0xFF;
        s->subChannel = catGetInt(r, 436) & 0xFF;
        s->sdkPort = catGetInt(r, 440);
        s->localId = getText(r, 444, 33);
        s->localPwd = getText(r, 477, 33);
        s->server28181Ip = getText(r, 510, 17);
        // Cut to the 16 bits of a port number: a stored 70000 reads as 70000 - 65536 = 4464.
        s->server28181Port = catGetInt(r, 528) & 0xFFFF;
        // Ownership passes to the list; s is empty afterwards.
        list.add(std::move(s));
    }
    // Set at the very end, so a damaged or empty file reports false and a file with a count of 0
    // reports true with an emptied list.
    report.loaded = true;
    return report;
}

LoadReport loadSourceFile(const QString& folder, DecSourceList& list,
                          const DecSrcFactoryMgr* factories) {
    const QString path = configPath(folder, QString::fromLatin1(kSourceFileName));
    // A file larger than any catalogue is damaged as well. One that cannot be read is held
    // for this run: no save replaces it until a load reads it.
    const StoredFileRead file =
        loadStoredFile(path, kSourceHeaderSize + qint64{kSourceRecordSize} * kMaxLocalSources);
    LoadReport r;
    switch (file.status) {
        case StoredFileRead::Status::Missing:
            return r;
        case StoredFileRead::Status::Unreadable:
            // Not damaged: it stays, nothing of it is known, and no save may replace it.
            r.unreadableFile = path;
            r.problems << QStringLiteral("the file cannot be read");
            break;
        case StoredFileRead::Status::TooLarge:
            r.problems << QStringLiteral("the file is larger than any catalogue");
            r.damagedFile = path;
            break;
        case StoredFileRead::Status::Read:
            decoderDebugLog(QStringLiteral("加载视频源：%1").arg(path));
            // This replaces the whole report, so damagedFile has to be set after it. The decoder
            // sees bytes and no path, which is why the path is added here.
            r = decodeSourceFile(file.bytes, list, factories);
            if (isDamagedSourceFile(file.bytes))
                r.damagedFile = path;
            break;
    }
    for (const QString& p : r.problems)
        decoderDebugLog(path + QStringLiteral(": ") + p);
    // Reached by both kinds of damage, too large and inconsistent. When no copy can be made keptAs
    // stays empty, and that selects the other operator text.
    if (!r.damagedFile.isEmpty())
        r.keptAs = keepCopyOfDamagedFile(path);
    return r;
}

bool saveSourceFile(const QString& folder, const DecSourceList& list) {
    const QString path = configPath(folder, QString::fromLatin1(kSourceFileName));
    // Read as unreadable by the load: what the list holds does not stand for the file, even
    // when it can be read now.
    if (refuseSaveOfUnreadFile(path))
        return false;
    // A file the next load would refuse is not written.
    if (list.count() > kMaxLocalSources) {
        decoderDebugLog(QStringLiteral("保存失败: %1 sources, at most %2 are kept")
                            .arg(list.count())
                            .arg(kMaxLocalSources));
        return false;
    }
    // The file is read again because it may have changed since the load. The same limit as in
    // loadSourceFile makes "too large" mean the same in both places.
    const StoredFileRead current =
        readStoredFile(path, kSourceHeaderSize + qint64{kSourceRecordSize} * kMaxLocalSources);
    if (current.status == StoredFileRead::Status::Unreadable) {
        // What it holds is not known: it is neither damaged nor replaced.
        decoderDebugLog(QStringLiteral("保存失败: %1 cannot be read; it stays as it is").arg(path));
        tellSaveRefused(path, current.why);
        return false;
    }
    // A missing file is not damaged, so a first save goes straight on to the write. A whole file
    // is replaced without a copy.
    const bool damaged =
        current.status == StoredFileRead::Status::TooLarge ||
        (current.status == StoredFileRead::Status::Read && isDamagedSourceFile(current.bytes));
    // A copy of a damaged file stays beside it before the replacement takes its name.
    if (damaged && keepCopyOfDamagedFile(path).isEmpty()) {
        decoderDebugLog(
            QStringLiteral("保存失败: %1 is damaged and no copy of it can be kept").arg(path));
        return false;
    }
    // The last step, after each reason to refuse has been ruled out; until the write succeeds, the
    // file in place is the one that was read above.
    return writeOwnerOnly(path,
                          encodeSourceFile(list, toDelphiDateTime(QDateTime::currentDateTime())));
}

// ---- Group file ----

QByteArray encodeGroupRecord(const GroupRecord& g) {
    // The fields follow one another with a single gap, bytes 129 to 131 before the child count,
    // and end at 303 + 41 = 344, the record size. The 38 characters of a braced GUID fit the 40
    // text bytes of the last field.
    QByteArray r(kGroupRecordSize, '\0');
    catPutText(r, 0, 129, g.path);
    catPutInt(r, 132, g.childCount);
    catPutText(r, 136, 38, g.name);
    catPutText(r, 174, kSourceNameBytes + 1, g.title);
    catPutText(r, 303, 41, g.listId);
    return r;
}

GroupRecord decodeGroupRecord(QByteArrayView r) {
    // The slices need a full record, so the caller passes exactly kGroupRecordSize bytes or more;
    // shorter input breaks the precondition of sliced().
    GroupRecord g;
    g.path = getText(r, 0, 129);
    g.childCount = catGetInt(r, 132);
    g.name = getText(r, 136, 38);
    g.title = getText(r, 174, 129);
    g.listId = getText(r, 303, 41);
    return g;
}

bool isMemberListId(const QString& id) {
    // The text becomes a file name that is read on load and deleted on save. Hex digits, hyphens
    // and braces leave no room for a path separator or a dot, and a plain name such as
    // "DecoderSource", which would lead to the source file, does not match.
    static const QRegularExpression re(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return re.match(id).hasMatch();
}

namespace {

// State shared by one recursive load. The references must outlive it, and maxGroups must be set
// before load() runs, since at 0 no child is created. The counter made runs across the whole tree,
// not per group.
struct GroupLoad {
    const QString& folder;
    const DecSourceList& list;
    std::map<QString, GroupRecord> records;  // first record of each path
    int maxGroups = 0;
    int made = 0;
    LoadReport& report;

    // Nothing is logged per group or member: a catalogue of a hundred thousand sources would
    // write as many lines on every load.
    void load(DecSourceNode& node, const QString& path) {
        // A claimed child without a record stays in the tree as an empty node. The lookup also
        // ends the recursion: a path read from the file has at most 128 bytes, so a longer one
        // built here finds nothing.
        const auto it = records.find(path);
        if (it == records.end())
            return;
        // The reference stays valid through the recursion because the map is not changed while the
        // tree is built.
        const GroupRecord& g = it->second;
        if (isMemberListId(g.listId)) {
            const QString file = memberListPath(folder, g.listId);
            if (const auto text = readWholeFile(file, qint64{16} * 1024 * 1024)) {
                for (const QString& raw : gbk::decode(*text).split(u'\n')) {
                    // Splitting at the line feed leaves the carriage return on each line, and
                    // trimming removes it. "A" and "B" stored with CR LF give three parts, the
                    // last one empty, which is skipped below.
                    const QString id = raw.trimmed();
                    // An identifier that the list does not know is dropped without a report, so
                    // the next save no longer writes it. The list therefore has to be complete
                    // before groups are loaded.
                    if (DecSource* s = id.isEmpty() ? nullptr : list.findByIdStr(id))
                        node.sources.push_back(s);
                }
            }
        } else if (!g.listId.isEmpty()) {
            report.problems << QStringLiteral(
                                   "group %1 names the member list \"%2\", which is "
                                   "not an identifier")
                                   .arg(path, g.listId);
        }
        node.name = g.name;
        node.title = g.title;
        // A group has at most as many children as the file has records.
        const int children = std::clamp(g.childCount, 0, maxGroups);
        if (children != g.childCount)
            report.problems
                << QStringLiteral("group %1 claims %2 children").arg(path).arg(g.childCount);
        // The clamp limits one group, made limits the tree. If three nested records claim 3
        // children each, the clamp alone would allow 9 nodes; with made the load stops after 3.
        for (int i = 0; i < children && made < maxGroups; ++i) {
            ++made;
            // The index appended here must follow the numbering of saveGroup, from 0 without gaps,
            // or the child's record is not found.
            load(*node.addChild(), path + u'.' + QString::number(i));
        }
    }
};

void applyRootRule(DecSourceNode& root, const DecSourceList& list) {
    // A single group or member is enough to leave the root alone; sources that belong to no group
    // then do not show up in the tree. The rule fills a tree that has no structure yet, such as
    // one without a group file.
    if (!root.nodes.empty() || !root.sources.empty())
        return;
    for (int i = 0; i < list.count(); ++i)
        root.sources.push_back(list.at(i));
}

std::vector<GroupRecord> readGroupRecords(const QByteArray& data) {
    std::vector<GroupRecord> out;
    // A cut last record is left out: 700 bytes give records at 0 and 344, and the remaining 12
    // bytes are ignored. Reporting that is up to the caller.
    for (qsizetype at = 0; at + kGroupRecordSize <= data.size(); at += kGroupRecordSize)
        out.push_back(decodeGroupRecord(QByteArrayView(data).sliced(at, kGroupRecordSize)));
    return out;
}

}  // namespace

LoadReport loadGroupFile(const QString& folder, DecSourceNode& root, const DecSourceList& list,
                         bool isRoot, const QString& rootPath) {
    LoadReport report;
    // Cleared before the file is looked for, so a missing or unreadable group file leaves an empty
    // tree, not the previous one.
    root.clear();
    const QString path = configPath(folder, QString::fromLatin1(kGroupFileName));
    if (QFileInfo::exists(path)) {
        const auto data = readWholeFile(path, qint64{64} * 1024 * 1024);
        if (!data) {
            report.problems << QStringLiteral("%1 cannot be read").arg(path);
        } else {
            GroupLoad load{folder, list, {}, 0, 0, report};
            const auto records = readGroupRecords(*data);
            // emplace keeps the first record of a path and ignores later ones with the same path.
            for (const GroupRecord& g : records)
                load.records.emplace(g.path, g);
            // Counts the records read, duplicates included, so it is an upper bound for the groups
            // and not their exact number.
            load.maxGroups = static_cast<int>(records.size());
            if (data->size() % kGroupRecordSize != 0)
                report.problems << QStringLiteral("the last group record is cut short");
            load.load(root, rootPath);
            report.loaded = true;
        }
    }
    // Applied whatever became of the file: with a missing or unreadable group file the sources
    // still appear, directly under the root.
    if (isRoot)
        applyRootRule(root, list);
    for (const QString& p : report.problems)
        decoderDebugLog(path + QStringLiteral(": ") + p);
    return report;
}

namespace {

bool saveGroup(const QString& folder, const DecSourceNode& node, const QString& path,
               QByteArray& groupFile, QStringList& written) {
    // A fresh identifier for each save means that no member list named by the group file in place
    // is overwritten. If the save fails halfway, the old files still belong together.
    const QString id = newGuidText();
    QByteArray members;
    for (const DecSource* s : node.sources)
        members += gbk::encode(s->idStr()) + "\r\n";
    const QString file = memberListPath(folder, id);
    if (!writeFileAtomic(file, members))
        return false;
    // Noted as soon as the file exists, so that saveGroupFile can remove what was written if a
    // later group fails.
    written << file;
    // The record is appended before the children are visited, which gives the parent-first order.
    // It goes to memory only; the group file itself is written once the whole tree has succeeded.
    groupFile +=
        encodeGroupRecord({path, static_cast<int>(node.nodes.size()), node.name, node.title, id});
    for (std::size_t i = 0; i < node.nodes.size(); ++i) {
        if (!saveGroup(folder, *node.nodes[i], path + u'.' + QString::number(i), groupFile,
                       written))
            return false;
    }
    return true;
}

}  // namespace

bool saveGroupFile(const QString& folder, const DecSourceNode& root, const QString& rootPath) {
    const QString path = configPath(folder, QString::fromLatin1(kGroupFileName));
    QStringList previous;
    // Collected before anything is written, since the group file that names these lists is about
    // to be replaced. If it cannot be read, the list stays empty and nothing old is deleted.
    if (const auto old = QFileInfo::exists(path) ? readWholeFile(path) : std::nullopt) {
        for (const GroupRecord& g : readGroupRecords(*old)) {
            if (isMemberListId(g.listId))
                previous << memberListPath(folder, g.listId);
        }
    }
    QByteArray groupFile;
    QStringList written;
    // The group file is written last and is the point where the new state takes over: before it
    // the old group file names the old lists, after it the new one names the new lists. The short
    // circuit keeps it unwritten when a member list failed.
    if (!saveGroup(folder, root, rootPath, groupFile, written) ||
        !writeFileAtomic(path, groupFile)) {
        for (const QString& f : written)
            QFile::remove(f);
        decoderDebugLog(QStringLiteral("保存失败: %1").arg(path));
        return false;
    }
    // Member lists a kept copy of a damaged catalogue still names stay with it.
    QStringList keep = written;
    const QFileInfo info(path);
    // Looks beside the group file for names such as "DecoderSrcGroup.dat.damaged-" plus a suffix
    // and reads the list identifiers out of each readable copy.
    for (const QString& copy : info.absoluteDir().entryList(
             {info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files)) {
        if (const auto kept = readWholeFile(info.absoluteDir().filePath(copy))) {
            for (const GroupRecord& g : readGroupRecords(*kept)) {
                if (isMemberListId(g.listId))
                    keep << memberListPath(folder, g.listId);
            }
        }
    }
    // Both lists build their paths with memberListPath from the same folder, so comparing the text
    // is enough. A file that cannot be deleted does not fail the save, because the new group file
    // no longer names it.
    for (const QString& f : previous) {
        if (!keep.contains(f))
            QFile::remove(f);
    }
    return true;
}

// ---- INI forms ----

QStringList sourceFields(const DecSource& s) {
    // The position is the format: loadListFromIni reads f[0] to f[16] in this order and accepts
    // shorter lines, so a new field belongs at the end. Protocol and quality are written as names
    // here, while the binary record holds their numbers.
    return {s.idStr(),
            QString::number(s.type),
            s.ip,
            QString::number(s.port),
            decSrcProtocolName(s.protocol),
            s.userName,
            s.password,
            s.storedName(),
            s.factory ? s.factory->id : QString(),
            decSrcQualityName(s.quality),
            QString::number(s.channel),
            QString::number(s.subChannel),
            QString::number(s.sdkPort),
            s.localId,
            s.localPwd,
            s.server28181Ip,
            QString::number(s.server28181Port)};
}

void loadListFromIni(const EncryptIniFile& ini, const QString& section, DecSourceList& list,
                     const DecSrcFactoryMgr* factories, const QString& prefix) {
    // Unlike decodeSourceFile, this empties the list even when the section holds no records.
    list.clear();
    // Records are read while they exist; a count larger than the keys there are reads no
    // further than them.
    const int count = ini.readInteger(section, prefix + QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString key = prefix + QString::number(i);
        // The first gap ends the load: with a count of 4 and the keys 0, 1 and 3, the sources 0
        // and 1 are read.
        if (!ini.valueExists(section, key))
            break;
        const QStringList f = splitCommaText(ini.readString(section, key));
        // The fields up to f[9], the quality, are required. A shorter line is skipped and the load
        // goes on with the next key, whereas a missing key stops it.
        if (f.size() <= 9)
            continue;
        auto s = std::make_unique<DecSource>(f[0]);
        // Text that is not a number falls back to 1, and the result is cut to a byte as in the
        // binary form.
        s->type = strToIntDef(f[1], 1) & 0xFF;
        s->ip = f[2];
        s->port = strToIntDef(f[3], 0);
        s->protocol = decSrcProtocolFromText(f[4]);
        s->userName = f[5];
        s->password = f[6];
        s->setDispName(f[7]);
        s->factory = factories ? factories->findById(f[8]) : nullptr;
        s->quality = decSrcQualityFromText(f[9]);
        // Channel and sub-channel are taken as a pair: a line of 11 fields sets neither, and both
        // keep the values of a new DecSource. The later fields are optional one by one.
        if (f.size() >= 12) {
            s->channel = strToIntDef(f[10], 1) & 0xFF;
            s->subChannel = strToIntDef(f[11], 0) & 0xFF;
        }
        if (f.size() >= 13)
            s->sdkPort = strToIntDef(f[12], 0);
        if (f.size() >= 14)
            s->localId = f[13];
        if (f.size() >= 15)
            s->localPwd = f[14];
        if (f.size() >= 16)
            s->server28181Ip = f[15];
        if (f.size() >= 17)
            s->server28181Port = strToIntDef(f[16], 0) & 0xFFFF;
        list.add(std::move(s));
    }
}

void saveListToIni(EncryptIniFile& ini, const QString& section, const DecSourceList& list,
                   const QString& prefix) {
    // Keys left by a longer list are not removed here; the count keeps a reader from reaching
    // them. saveToIni starts with an erased section.
    ini.writeInteger(section, prefix + QStringLiteral("Count"), list.count());
    for (int i = 0; i < list.count(); ++i)
        ini.writeString(section, prefix + QString::number(i),
                        joinCommaText(sourceFields(*list.at(i))));
}

namespace {

void loadTree(const EncryptIniFile& ini, const QString& section, DecSourceNode& node,
              const DecSourceList& list, const QString& prefix, int& budget) {
    for (const QString& id :
         splitCommaText(ini.readString(section, prefix + QStringLiteral(".Sources")))) {
        // Members missing from the list are dropped, as in the binary form, so the list has to be
        // loaded from the section first.
        if (DecSource* s = id.isEmpty() ? nullptr : list.findByIdStr(id))
            node.sources.push_back(s);
    }
    node.name = ini.readString(section, prefix + QStringLiteral(".Name"));
    node.title = ini.readString(section, prefix + QStringLiteral(".Title"));
    const int count = ini.readInteger(section, prefix + QStringLiteral(".Count"), 0);
    // budget is shared by reference across the recursion and limits the groups of the whole tree.
    // A child without keys reads a count of 0 and ends its branch.
    for (int i = 0; i < count && budget > 0; ++i) {
        --budget;
        loadTree(ini, section, *node.addChild(), list, prefix + u'.' + QString::number(i), budget);
    }
}

}  // namespace

void loadTreeFromIni(const EncryptIniFile& ini, const QString& section, DecSourceNode& node,
                     bool isRoot, const DecSourceList& list, const QString& prefix) {
    node.clear();
    // Every group has keys of its own, so there are at most as many groups as keys.
    int budget = static_cast<int>(ini.keys(section).size());
    loadTree(ini, section, node, list, prefix, budget);
    if (isRoot)
        applyRootRule(node, list);
}

void saveTreeToIni(EncryptIniFile& ini, const QString& section, const DecSourceNode& node,
                   const QString& prefix) {
    QStringList ids;
    for (const DecSource* s : node.sources)
        ids << s->idStr();
    ini.writeString(section, prefix + QStringLiteral(".Sources"), joinCommaText(ids));
    ini.writeInteger(section, prefix + QStringLiteral(".Count"),
                     static_cast<qint64>(node.nodes.size()));
    ini.writeString(section, prefix + QStringLiteral(".Name"), node.name);
    ini.writeString(section, prefix + QStringLiteral(".Title"), node.title);
    // The position in nodes becomes the key suffix, as in "LocalNode.0.Name", and loadTree counts
    // through the same numbers.
    for (std::size_t i = 0; i < node.nodes.size(); ++i)
        saveTreeToIni(ini, section, *node.nodes[i], prefix + u'.' + QString::number(i));
}

// ---- The catalogue ----

namespace {

void readSettings(DecSourceMgr& mgr, const EncryptIniFile& ini, const QString& section,
                  const QString& defaultFactory) {
    // Supplies the fallback for absent keys, so a setting that is not stored returns to its
    // initial value and does not keep what mgr held before.
    const DecSourceMgr defaults;
    mgr.serverMode = ini.readBool(section, QStringLiteral("Cfg.ServerMode"), false);
    mgr.serverUrl = ini.readString(section, QStringLiteral("Cfg.ServerUrl"), defaults.serverUrl);
    mgr.userName = ini.readString(section, QStringLiteral("Cfg.UserName"), defaults.userName);
    mgr.password = ini.readString(section, QStringLiteral("Cfg.Password"), defaults.password);
    mgr.decSrcFactory =
        ini.readString(section, QStringLiteral("Cfg.DecSrcFactory"), defaultFactory);
}

void writeSettings(const DecSourceMgr& mgr, EncryptIniFile& ini, const QString& section) {
    // Removes the whole section, not just the five settings. It must come before lists and trees
    // are written to the same section, and other keys kept there are lost.
    ini.eraseSection(section);
    ini.writeBool(section, QStringLiteral("Cfg.ServerMode"), mgr.serverMode);
    ini.writeString(section, QStringLiteral("Cfg.ServerUrl"), mgr.serverUrl);
    ini.writeString(section, QStringLiteral("Cfg.UserName"), mgr.userName);
    ini.writeString(section, QStringLiteral("Cfg.Password"), mgr.password);
    ini.writeString(section, QStringLiteral("Cfg.DecSrcFactory"), mgr.decSrcFactory);
}

}  // namespace

LoadReport loadFromLegacyFiles(DecSourceMgr& mgr, const EncryptIniFile& ini, const QString& section,
                               const QString& folder, const QString& defaultFactory) {
    // Cleared first because the file load leaves the list and tree untouched when the source file
    // is damaged or unreadable; without this, the previous catalogue would remain and look loaded.
    mgr.clearLocal();
    mgr.clearServer();
    loadCatalogueSettings(mgr, ini, section, defaultFactory);
    return loadCatalogueFiles(mgr.localSources, mgr.localNode, mgr.factories, folder);
}

void loadCatalogueSettings(DecSourceMgr& mgr, const EncryptIniFile& ini, const QString& section,
                           const QString& defaultFactory) {
    readSettings(mgr, ini, section, defaultFactory);
}

LoadReport loadCatalogueFiles(DecSourceList& list, DecSourceNode& root,
                              const DecSrcFactoryMgr* factories, const QString& folder) {
    // Sources come before groups, since members resolve through this list. If the source file is
    // damaged or unreadable the function returns without touching root, so the caller should pass
    // a cleared tree.
    LoadReport r = loadSourceFile(folder, list, factories);
    if (!r.damagedFile.isEmpty()) {
        // The groups name sources that did not load: a save would empty their member lists.
        // A copy of the group file is kept with the source file's, and the member lists it
        // names stay.
        keepCopyOfDamagedFile(configPath(folder, QString::fromLatin1(kGroupFileName)));
        return r;
    }
    if (!r.unreadableFile.isEmpty())
        return r;  // the groups name sources that could not be read
    const LoadReport g = loadGroupFile(folder, root, list, true);
    // Only the problems are merged. The loaded flag of the result speaks for the source file and
    // says nothing about the group file.
    r.problems += g.problems;
    return r;
}

bool saveToLegacyFiles(const DecSourceMgr& mgr, EncryptIniFile& ini, const QString& section,
                       const QString& folder) {
    // The settings are saved whether or not the files can be written; the result speaks for the
    // files alone.
    saveCatalogueSettings(mgr, ini, section);
    return saveCatalogueFiles(mgr, folder);
}

void saveCatalogueSettings(const DecSourceMgr& mgr, EncryptIniFile& ini, const QString& section) {
    writeSettings(mgr, ini, section);
    ini.updateFile();
}

bool saveCatalogueFiles(const DecSourceMgr& mgr, const QString& folder) {
    const bool sources = saveSourceFile(folder, mgr.localSources);
    // When the source file is refused, the group file is left alone and still fits the sources on
    // disk. If the group file fails afterwards, the result is false although the new source file
    // is already in place.
    return sources && saveGroupFile(folder, mgr.localNode);
}

void loadFromIni(DecSourceMgr& mgr, const EncryptIniFile& ini, const QString& section,
                 const QString& defaultFactory) {
    mgr.clearLocal();
    mgr.clearServer();
    readSettings(mgr, ini, section, defaultFactory);
    // Two key layouts are accepted: "LocalSources.Count" with "LocalSources.0" and so on, or the
    // bare "Count", "0", "1". The presence of the prefixed count decides for the whole list.
    const QString prefix = ini.valueExists(section, QStringLiteral("LocalSources.Count"))
                               ? QStringLiteral("LocalSources.")
                               : QString();
    // The list goes first, because the tree looks up its members in it.
    loadListFromIni(ini, section, mgr.localSources, mgr.factories, prefix);
    loadTreeFromIni(ini, section, mgr.localNode, true, mgr.localSources,
                    QStringLiteral("LocalNode"));
}

void saveToIni(const DecSourceMgr& mgr, EncryptIniFile& ini, const QString& section) {
    // Has to be the first step: it erases the section that the following calls fill.
    writeSettings(mgr, ini, section);
    saveListToIni(ini, section, mgr.serverSources, QStringLiteral("ServerSources."));
    saveTreeToIni(ini, section, mgr.serverNode, QStringLiteral("ServerNode"));
    saveListToIni(ini, section, mgr.localSources, QStringLiteral("LocalSources."));
    saveTreeToIni(ini, section, mgr.localNode, QStringLiteral("LocalNode"));
    ini.updateFile();
}

void loadServersFromIni(StrmMediaSrvMgr& mgr, const EncryptIniFile& ini, const QString& section,
                        const QString& prefix) {
    // Loading again replaces the list rather than doubling it.
    mgr.servers.clear();
    const int count = ini.readInteger(section, prefix + QStringLiteral(".Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        // A name or an address is enough for a server to exist; a port alone is not. The first
        // index with neither ends the load.
        if (!ini.valueExists(section, prefix + QStringLiteral(".IP") + n) &&
            !ini.valueExists(section, prefix + QStringLiteral(".Name") + n))
            break;  // a count beyond the stored servers
        // The reference is used up before the next add(), which may move the stored items.
        StrmMediaSrvItem& item = mgr.add();
        item.serverName = ini.readString(section, prefix + QStringLiteral(".Name") + n);
        item.serverIp = ini.readString(section, prefix + QStringLiteral(".IP") + n);
        item.serverPort = ini.readInteger(section, prefix + QStringLiteral(".Port") + n, 0);
    }
}

void saveServersToIni(const StrmMediaSrvMgr& mgr, EncryptIniFile& ini, const QString& section,
                      const QString& prefix) {
    // When the list shrinks from 3 servers to 2, the keys with index 2 stay in the section, but
    // the count of 2 keeps loadServersFromIni from reading them.
    ini.writeInteger(section, prefix + QStringLiteral(".Count"),
                     static_cast<qint64>(mgr.servers.size()));
    for (std::size_t i = 0; i < mgr.servers.size(); ++i) {
        const QString n = QString::number(i);
        ini.writeString(section, prefix + QStringLiteral(".Name") + n, mgr.servers[i].serverName);
        ini.writeString(section, prefix + QStringLiteral(".IP") + n, mgr.servers[i].serverIp);
        ini.writeInteger(section, prefix + QStringLiteral(".Port") + n, mgr.servers[i].serverPort);
    }
}

}  // namespace vx::codecs
