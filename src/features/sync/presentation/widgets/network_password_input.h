#pragma once

#include "core/common/widgets/app_text_input.h"
#include "features/sync/domain/sync_status.h"

#include <QPointer>

namespace tarvola::sync {

class SyncService;

// The head office's network password, asked on the sign-in screen when the
// server needs one this station does not have: no keyring, nothing in it for
// this station, or a password the server refused. Hidden otherwise (and for
// a station without the network setting); once shown it stays while the
// screen is on view, so it never vanishes under the fingers. Optional: an
// empty field signs in all the same and the station works alone.
//
// Always in password echo mode, without the eye button: the text is never
// shown. `handOver()` gives what was typed to the sender for the rest of the
// session (memory only) and clears the field; the caller runs it once the
// local sign-in succeeded, so a failed sign-in hands nothing over.
class NetworkPasswordInput : public AppTextInput {
    Q_OBJECT
public:
    explicit NetworkPasswordInput(SyncService *service, QWidget *parent = nullptr);

    void handOver();

private:
    void _follow(const SyncStatus &status);

    QPointer<SyncService> m_service;
};

} // namespace tarvola::sync
