#pragma once
// Singly linked list of untyped data: the input lines and the name registry.
// The list owns its nodes; removing a node also frees its data with free().

struct list_t {
  void* data;
  list_t* next;
};

using list_predicate_f = int (*)(const void* data, const void* arg);

list_t* list_push(list_t* list, void* data);
list_t* list_insert_after(list_t* node, void* data);
list_t* list_find(list_t* list, const void* data);
list_t* list_find_if(list_t* list, const void* arg, list_predicate_f predicate);
list_t* list_find_previous(list_t* list, const list_t* node);
list_t* list_remove(list_t* list, const void* data);
list_t* list_remove_next(list_t* node);
