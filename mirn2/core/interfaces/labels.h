// Labels: plain or embossed text objects built from a parameter record, optionally merged over
// a named label preset, carrying every key of that record as a field. Module
// "mirn2/core/interfaces/labels"; its members are copied into easyIFC.
//
//   auto title = mirn::ifc::quickLabel(view, "Top Songs", 320, 40, {}, 36);
//   auto score = mirn::ifc::quickEmbossedLabel(view, 0, 600, 80);
//   mirn::ifc::setLabelText(score, "1200");
#pragma once
#include <memory>
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::ifc {

using LabelRef = std::shared_ptr<engine::TextObject>;

// Name -> eight-field record (text, font, fontSize, textColor, emboss, embossTextColor,
// embossHighlightColor, embossShadowColor); shared by reference with easyIFC.
engine::TableRef labelPresetsCatalog();
void addLabelPreset(const std::string& presetName, const engine::TableRef& params);

// A null group means the stage.
LabelRef newLabel(const engine::TableRef& params, const engine::GroupRef& screenGroup = nullptr);
// Writes presetName (nil: "default"), text, x and y into params (a new table when null).
LabelRef presetLabel(const engine::GroupRef& group, const engine::Value& presetName, const engine::Value& text,
                     const engine::Value& x, const engine::Value& y, engine::TableRef params = nullptr);
// Absent (nil) arguments: the kit's game font, size 16, white, anchors 0.5.
LabelRef quickLabel(const engine::GroupRef& group, const engine::Value& text, double x, double y,
                    const engine::Value& font = {}, const engine::Value& fontSize = {},
                    const engine::Value& textColor = {}, const engine::Value& anchorX = {},
                    const engine::Value& anchorY = {});
// Absent arguments: the system font, size 16, black text, light grey highlight, no shadow.
LabelRef quickEmbossedLabel(const engine::GroupRef& group, const engine::Value& text, double x, double y,
                            const engine::Value& font = {}, const engine::Value& fontSize = {},
                            const engine::Value& embossTextColor = {}, const engine::Value& embossHighlightColor = {},
                            const engine::Value& embossShadowColor = {});

// The label methods (attached to every label as fields too).
std::string setLabelText(const LabelRef& label, const engine::Value& text);  // returns the text
std::string getLabelText(const LabelRef& label);
// Embossed labels only; a plain one logs "warning: not embossed text" and keeps its colours.
void setFillColors(const LabelRef& label, const engine::Value& embossTextColor,
                   const engine::Value& embossHighlightColor, const engine::Value& embossShadowColor);

engine::TableRef labelsModuleTable();

}  // namespace mirn::ifc
