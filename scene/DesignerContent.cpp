// The designer's controls on the customise screen. The page buttons and save and cancel sit in the
// screen's top bar, randomise at the right edge under it; the carousels take the bottom and the big
// spinner the middle.
#include "scene/DesignerContent.h"

#include <nlohmann/json.hpp>

#include "platform/scene.h"
#include "platform/ui.h"
#include "report/Report.h"
#include "scene/Scenes.h"
#include "scene/UiBuild.h"
#include "stage/MyCube.h"

namespace torvane {

namespace {

using ui::ButtonLook;

bool interactable(const tv::Ref<tv::GameObject>& object) {
    const tv::Button* button = object ? object->getComponent<tv::Button>() : nullptr;
    return button && button->interactable();
}

void report(nlohmann::json& out) {
    MyCube* cube = tv::scene::findObjectOfType<MyCube>(true);
    if (!cube) return;
    out["MyCube"]["interactable"] = {
        {"myButton_Customize_Shape", interactable(cube->myButton_Customize_Shape)},
        {"myButton_Customize_Color1", interactable(cube->myButton_Customize_Color1)},
        {"myButton_Customize_Color2", interactable(cube->myButton_Customize_Color2)},
        {"myButton_Customize_Color3", interactable(cube->myButton_Customize_Color3)}};
}

} // namespace

void buildDesigner(SceneContext& ctx) {
    MyCube* cube = tv::scene::findObjectOfType<MyCube>(true);
    tv::GameObject* bar = ctx.customize.top ? ctx.customize.top : ctx.uiCustomize;
    if (!cube || !bar) return;

    ui::button("Customize_Cancel", bar, {0, 1}, {130, 60}, {80, -62}, "CANCEL", ButtonLook::Secondary, *cube,
               "MyButtonAction_Customize_Cancel", ctx);
    ui::button("Customize_Save", bar, {1, 1}, {130, 60}, {-80, -62}, "SAVE", ButtonLook::Primary, *cube,
               "MyButtonAction_Customize_Save", ctx);

    // The page buttons in a row under the title, in page order; the row and the top line fit a canvas
    // down to about 580 units wide (the tallest phone screens).
    struct Page {
        const char* name;
        const char* label;
        const char* operation;
        tv::Ref<tv::GameObject>* field;
    };
    const Page pages[] = {
        {"Customize_Shape", "SHAPE", "myButtonAction_Customize_Shape", &cube->myButton_Customize_Shape},
        {"Customize_Color1", "BODY", "myButtonAction_Customize_Color1", &cube->myButton_Customize_Color1},
        {"Customize_Color2", "CAPS", "myButtonAction_Customize_Color2", &cube->myButton_Customize_Color2},
        {"Customize_Color3", "WEIGHTS", "myButtonAction_Customize_Color3", &cube->myButton_Customize_Color3},
    };
    float x = -210;
    for (const Page& page : pages) {
        tv::Button& button = ui::button(page.name, bar, {0.5f, 1}, {132, 56}, {x, -165}, page.label,
                                        ButtonLook::Secondary, *cube, page.operation, ctx);
        *page.field = &button.gameObject();
        x += 140;
    }

    ui::button("Randomize", bar, {1, 1}, {84, 84}, {-62, -262}, "RANDOM", ButtonLook::Round, *cube,
               "MyButtonAction_Randomize", ctx, icons::Icon::Random);

    addReportSection("designer", report);
}

} // namespace torvane
