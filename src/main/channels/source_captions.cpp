/*
 * Chooses the text shown for a matrix input or a network source. Both lookups start from the
 * caller's default and replace it only when a name is found, so a failed search needs no handling
 * of its own.
 */
#include "main/channels/source_captions.h"

#include "main/channels/channel_data.h"
#include "main/channels/free_input_search.h"
#include "main/channels/matrix_kinds.h"

namespace vx {

QString getMatrixInputCaption(const FreeInputSearch& search, const ChannelData* entry, int input,
                              const QString& def) {
    QString text = def;
    if (search.options().simpleMatrixLink)
        return text;
    ComType kind = ComType::ctCtrl;
    // The first matching kind in list order wins; ctCtrl remains as the mark for no matrix.
    for (ComType k : kPrimaryMatrices) {
        if (search.isMatrixChannel(k, entry)) {
            kind = k;
            break;
        }
    }
    if (kind == ComType::ctCtrl || input <= 0)
        return text;
    const QStringList names = search.matrices().matrixInputNames(kind);
    if (input - 1 < names.size())
        text = names[input - 1];
    // Ports and link targets count from 1, the name lists from 0. If input 3 is linked to target
    // 5, secondNames[4] replaces names[2]; when the second list is shorter, the first-level name
    // stays.
    if (search.matrices().isMatrixPortListed(kind, input)) {
        const ComType second = matrixPartner(kind);
        for (const MatrixLinkStatus& link : search.matrices().matrixLinks(second)) {
            if (link.linkNo == input && link.linkTarget > 0) {
                const QStringList secondNames = search.matrices().matrixInputNames(second);
                if (link.linkTarget - 1 < secondNames.size())
                    text = secondNames[link.linkTarget - 1];
                break;
            }
        }
    }
    return text;
}

QString getSourceDisplayName(const FreeInputSearch& search, const QString& id, const QString& def) {
    const ChannelSearchOptions& o = search.options();
    QString text = def;
    const auto source = o.supportDecoder ? search.decoders().findSource(id) : std::nullopt;
    if (source) {
        text = source->dispName;
    } else if (o.networkServer) {
        if (const auto name = search.meetings().findNameById(id))
            text = *name;
    }
    // The test compares texts, so a source whose own name equals the default is also looked up
    // among the clients.
    if (text == def && o.supportVNC) {
        if (const auto client = search.clients().findVNCClient(id))
            text = client->displayName;
    }
    return text;
}

bool isGB28181CSSource(const FreeInputSearch& search, const QString& id) {
    // An unknown id gives false, as the empty result is tested before its type is read.
    const auto source = search.decoders().findSource(id);
    return source && source->sourceType == kGB28181CSSourceType;
}

}  // namespace vx
