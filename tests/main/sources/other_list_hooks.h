#pragma once
// Drag and rename hooks of some other source list, as the source panels hold them: they count
// the questions that reach them, and tell whether the panels hold them (and not a wrapper).

#include "main/sources/input_source_panels.h"
#include "wall/wall_owner.h"

#include <QWidget>
#include <optional>
#include <typeinfo>

namespace vx::test {

class OtherListHooks {
public:
    int drags = 0;
    int edits = 0;

    void install(InputSourcePanels::Hooks& hooks) {
        hooks.describeOtherDrag = Drag{this};
        hooks.otherListNameEdit = Edit{this};
    }
    static bool installedIn(const InputSourcePanels::Hooks& hooks) {
        return hooks.describeOtherDrag.target_type() == typeid(Drag) &&
               hooks.otherListNameEdit.target_type() == typeid(Edit);
    }
    // Asks the panels' hooks about a list none of the composed features owns.
    void ask(InputSourcePanels::Hooks& hooks) {
        hooks.describeOtherDrag(DragSourceRef{&list_, QString()});
        hooks.otherListNameEdit(&list_);
    }

private:
    struct Drag {
        OtherListHooks* owner;
        std::optional<DropSourceInfo> operator()(const DragSourceRef&) const {
            ++owner->drags;
            return std::nullopt;
        }
    };
    struct Edit {
        OtherListHooks* owner;
        std::optional<InputSourcePanels::Hooks::NameEdit> operator()(QWidget*) const {
            ++owner->edits;
            return std::nullopt;
        }
    };
    QWidget list_;
};

}  // namespace vx::test
