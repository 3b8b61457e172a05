// Lookups by id. The lists are built head-first, so with duplicate ids the record read last wins.
#include "model/production.h"

namespace vantoris {

TexturePage* FindTexturePage(const Production& production, int id) {
  for (TexturePage* p = production.texturePages; p; p = p->next)
    if (p->id == id) return p;
  return nullptr;
}

Texture* FindTexture(const Production& production, int id) {
  for (Texture* t = production.textures; t; t = t->next)
    if (t->id == id) return t;
  return nullptr;
}

Scene* FindScene(const Production& production, int id) {
  for (Scene* s = production.scenes; s; s = s->next)
    if (s->id == id) return s;
  return nullptr;
}

AnimNode* FindAnimNode(const Scene& scene, int id) {
  for (AnimNode* n = scene.animNodes; n; n = n->next)
    if (n->id == id) return n;
  return nullptr;
}

SceneObject* FindObject(SceneObject* objects, int count, int id) {
  for (int i = 0; i < count; ++i)
    if (objects[i].id == id) return &objects[i];
  return nullptr;
}

}  // namespace vantoris
