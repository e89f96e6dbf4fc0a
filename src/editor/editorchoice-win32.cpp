/*
 * Binds the parameterless chooseEditor to this system's sources and the Windows rules.
 */
#include "editor/editorchoice.h"

namespace ondix {

corekit::EditorCommand chooseEditor() {
  return chooseEditor(systemEditorSources(), EditorRules::Windows);
}

}  // namespace ondix
