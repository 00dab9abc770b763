// What the two dialog modules share in their table forms: the kit's `dialogs` table and the
// by-name create.
#pragma once
#include <optional>

#include "engine/core/value.h"
#include "mirn2/extras/dialogs/frame.h"

namespace mirn::dialogs {

// `dialogs` of the kit table, made when missing.
TableRef dialogsTable();

using Creator = GroupRef (*)(const GroupRef&, std::optional<double>, std::optional<double>, const TableRef&);
// The module table {create} of a dialog kind: create(group, x, y, params) by name, nil when
// nothing was made. The frame's close is reachable as dialog.frame.close().
TableRef dialogTable(Creator make);
// Registers mirn2/extras/dialogs/<name>, whose load puts its table in `dialogs` as name.
bool registerDialogModule(const char* name, Creator make);

}  // namespace mirn::dialogs
