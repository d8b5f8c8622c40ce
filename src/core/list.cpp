/*
 * Builds and edits singly linked lists in which the head pointer is the list and null is the empty
 * list. list_push and list_remove return the head to use from then on, so the caller must store
 * it.
 */
#include "core/list.h"

#include <cstdlib>

list_t* list_push(list_t* list, void* data)
{
  auto* node = static_cast<list_t*>(std::malloc(sizeof(list_t)));
  // The old list is untouched on failure, so the caller still needs its own head pointer.
  if (!node) return nullptr;
  node->data = data;
  node->next = list;
  return node;
}

list_t* list_insert_after(list_t* node, void* data)
{
  if (!node) return nullptr;
  auto* added = static_cast<list_t*>(std::malloc(sizeof(list_t)));
  if (!added) return nullptr;
  added->data = data;
  added->next = node->next;
  node->next = added;
  return node;
}

// Compares addresses, not contents.
list_t* list_find(list_t* list, const void* data)
{
  for (; list; list = list->next)
    if (list->data == data) return list;
  return nullptr;
}

list_t* list_find_if(list_t* list, const void* arg, list_predicate_f predicate)
{
  for (; list; list = list->next)
    if (predicate(list->data, arg) == 1) return list;
  return nullptr;
}

list_t* list_find_previous(list_t* list, const list_t* node)
{
  for (; list; list = list->next)
    if (list->next == node && node) return list;
  return nullptr;
}

list_t* list_remove(list_t* list, const void* data)
{
  if (!list) return nullptr;
  if (list->data == data) {
    list_t* rest = list->next;
    std::free(list->data);
    std::free(list);
    return rest;
  }
  // Stops one node ahead of the match so it can be unlinked; only the first match goes.
  for (list_t* prev = list; prev->next; prev = prev->next) {
    if (prev->next->data == data) {
      list_remove_next(prev);
      break;
    }
  }
  return list;
}

list_t* list_remove_next(list_t* node)
{
  if (!node) return nullptr;
  list_t* gone = node->next;
  if (!gone) return node;
  node->next = gone->next;
  std::free(gone->data);
  std::free(gone);
  return node;
}
