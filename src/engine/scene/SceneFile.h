// The scene file format: the engine's stand-in for an editor-made scene.
//
//   {
//     "objects": [
//       {
//         "id": 1,                 integer, unique within the file
//         "name": "Canvas",        string
//         "active": true,          optional, default true
//         "parent": 2,             optional: id of the parent object; absent or null = root
//         "components": [          optional, default []
//           {
//             "type": "ui.Text",   a registered component type (ComponentTypes)
//             "fields": {          optional: editor-set fields by registered name;
//               "text": "Hello"    absent fields keep their construction values
//             }
//           }
//         ]
//       }
//     ]
//   }
//
// References to objects and components are object ids of the same file
// (see engine/scene/ComponentTypes.h for each field type's JSON). Objects are
// created in file order, components in list order; that order is also the
// Awake and Start order. Nothing is lenient: an unknown key, a missing required key, a
// duplicate id, a parent cycle, an unknown type or field, a value of the
// wrong type or a reference that does not resolve rejects the whole file with
// FormatError "<place>: <what>", the place written as a JSON path such as
// objects[2].components[0].fields.text.
// Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/GameObject.h"

namespace engine {

class SceneFile {
 public:
  SceneFile() = delete;

  // Builds every object and component of the scene text, with fields set and
  // references resolved, outside any scene and with no lifecycle step run.
  // Throws FormatError as described above; then nothing remains of the build.
  static std::vector<std::unique_ptr<GameObject>> Build(std::string_view text);
};

}  // namespace engine
