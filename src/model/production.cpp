/*
 * Frees a whole production by walking its linked lists and releasing what each record owns before
 * the record itself. Scenes release their objects, and objects their mesh, id list and animation
 * sets; both kinds of animation record share one routine for their track arrays. Each list walk
 * saves the next pointer before freeing the node that holds it.
 */
#include "model/production.h"

#include "model/record_memory.h"

namespace vantoris {

namespace {

void ReleaseTracks(Track** tracks, int count) {
  for (int i = 0; i < count; ++i) {
    // The key pointer lives in the track, so the keys go first.
    if (tracks[i]) FreeRecord(tracks[i]->keys);
    FreeRecord(tracks[i]);
    tracks[i] = nullptr;
  }
}

void ReleaseObject(SceneObject& object) {
  FreeMesh(object);
  for (IdNode* node = object.idList; node;) {
    IdNode* next = node->next;
    FreeRecord(node);
    node = next;
  }
  object.idList = nullptr;
  for (ObjectAnim* anim = object.anims; anim;) {
    ObjectAnim* next = anim->next;
    ReleaseTracks(anim->tracks, 14);
    FreeRecord(anim);
    anim = next;
  }
  object.anims = nullptr;
}

void ReleaseScene(Scene* scene) {
  // The objects sit in one array: their contents are released one by one, the array once.
  for (int i = 0; i < scene->objectCount; ++i) ReleaseObject(scene->objects[i]);
  FreeRecord(scene->objects);
  for (AnimNode* node = scene->animNodes; node;) {
    AnimNode* next = node->next;
    ReleaseTracks(node->tracks, 8);
    FreeRecord(node);
    node = next;
  }
  FreeRecord(scene);
}

}  // namespace

void ReleaseProduction(Production& production) {
  for (TexturePage* page = production.texturePages; page;) {
    TexturePage* next = page->next;
    FreeRecord(page);
    page = next;
  }
  for (Texture* texture = production.textures; texture;) {
    Texture* next = texture->next;
    FreeRecord(texture);
    texture = next;
  }
  for (Scene* scene = production.scenes; scene;) {
    Scene* next = scene->next;
    ReleaseScene(scene);
    scene = next;
  }
  for (TimelineEntry* entry = production.timelineHead; entry;) {
    TimelineEntry* next = entry->next;
    FreeRecord(entry);
    entry = next;
  }
  FreeRecord(production.deformMap);
  // A later call, such as the destructor's after an explicit release, must find empty lists
  // instead of freed records.
  production.texturePages = nullptr;
  production.textures = nullptr;
  production.scenes = nullptr;
  production.timelineHead = production.timelineTail = nullptr;
  production.deformMap = nullptr;
  production.length = ShowLength{};
}

Production::~Production() { ReleaseProduction(*this); }

}  // namespace vantoris
