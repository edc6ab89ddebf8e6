#pragma once
// How the custom source tree meets the live sources: the caption, the rename and the image of
// each leaf, asked from the channel list, the matrix input names, the screen-capture clients
// and the decoder sources; and the tree of every available source that the editor offers.
//
// A leaf whose source cannot be found, or whose feature is switched off, shows "无效输入".

#include "foundation/settings/com_type.h"
#include "main/sources/drop_source_rules.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vx {

class ChannelData;
class ChannelList;
class InputRoot;
class InputSrc;

inline constexpr int kGroupSourceImage = 18;
inline constexpr int kDecoderSourceImage = 12;
inline constexpr int kMissingChannelImage = 3;

struct InputSrcSources {
    ChannelList* channels = nullptr;
    // The lookups shared with the drag descriptions (names, clients, decoder sources).
    InputSrcLookups lookups;
    // The image of an input's node in the controller-input tree; -1 when it has none.
    std::function<int(const ChannelData&)> channelImage;
    // The port of a matrix kind is a link number of the second kind of its pair.
    std::function<bool(ComType, int)> isMatrixPortListed;
    // Renames of the other source lists (unset: that source keeps its name).
    std::function<void(ComType, int, const QString&)> renameMatrixInput;
    std::function<void(const QString& id, const QString&)> renameVNCClient;
    std::function<void(const QString& id, const QString&)> renameDecSource;
};

QString invalidSourceCaption();
QString inputSrcCaption(const InputSrc& leaf, const InputSrcSources& s);
int inputSrcImageIndex(const InputSrc& node, const InputSrcSources& s);
// Renames the source a leaf names (a rename of that source everywhere).
void renameInputSrc(const InputSrc& leaf, const QString& text, const InputSrcSources& s);

// Hooks the root's three handlers to the sources (shared, so copies of the root keep them).
void hookInputSrcRoot(InputRoot& root, std::shared_ptr<const InputSrcSources> sources);

// What the tree of available sources holds besides the controller inputs.
struct AvailableSources {
    QString controllerCaption = QStringLiteral("控制器输入");
    // Enabled matrix kinds 1..10 in order with their display name and input count.
    struct Matrix {
        ComType kind;
        QString caption;
        int inputs = 0;
    };
    std::vector<Matrix> matrices;
    // Screen-capture clients (when the edition offers them and capture inputs exist).
    bool vncGroup = false;
    QString vncCaption = QStringLiteral("网络抓屏输入");
    QStringList vncIds;
    // Decoder sources (when the edition offers them and decoder inputs exist).
    bool decGroup = false;
    QString decCaption = QStringLiteral("解码器输入");
    QStringList decIds;
};

// Clears `out` and fills it: the controller inputs with a channel, then one group per matrix
// kind, then the clients and the decoder sources.
void buildAvailableSources(InputRoot& out, const ChannelList& channels,
                           const AvailableSources& spec);

}  // namespace vx
