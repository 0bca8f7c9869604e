#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace qm {

// The message of the alert that guards deleting an asset something uses: each use on a line of
// its own behind a bullet, then what deleting it leaves.
QString assetInUseMessage(const std::vector<std::string>& usages);

// Opens the window-modal "This asset is still in use" alert over `parent`, in plain text; only
// "Delete anyway" runs `confirm`. The alert deletes itself when it closes, by any means.
QDialog* openAssetInUseAlert(QWidget& parent, const std::vector<std::string>& usages,
                             std::function<void()> confirm);

}  // namespace qm
