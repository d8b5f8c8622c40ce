#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/list.h"

namespace {

// Builds the list a -> b -> c of heap strings.
list_t* make_abc(char** a, char** b, char** c)
{
  *a = strdup("a");
  *b = strdup("b");
  *c = strdup("c");
  list_t* l = list_push(nullptr, *c);
  l = list_push(l, *b);
  return list_push(l, *a);
}

void free_all(list_t* l)
{
  while (l) l = list_remove(l, l->data);
}

}  // namespace

TEST(List, RemoveFirstReturnsSecond)
{
  char *a, *b, *c;
  list_t* l = make_abc(&a, &b, &c);
  list_t* second = l->next;
  EXPECT_EQ(list_remove(l, a), second);
  free_all(second);
}

TEST(List, RemoveMiddleKeepsHeadAndUnlinks)
{
  char *a, *b, *c;
  list_t* l = make_abc(&a, &b, &c);
  EXPECT_EQ(list_remove(l, b), l);
  EXPECT_EQ(l->next->data, c);
  free_all(l);
}

TEST(List, RemoveUnknownDataChangesNothing)
{
  char *a, *b, *c;
  list_t* l = make_abc(&a, &b, &c);
  char other[] = "x";
  EXPECT_EQ(list_remove(l, other), l);
  EXPECT_EQ(l->next->next->data, c);
  EXPECT_EQ(list_remove(nullptr, a), nullptr);
  free_all(l);
}

TEST(List, FindIfAcceptsOnlyExactlyOne)
{
  char *a, *b, *c;
  list_t* l = make_abc(&a, &b, &c);
  auto two = [](const void*, const void*) { return 2; };
  EXPECT_EQ(list_find_if(l, nullptr, two), nullptr);
  auto is_b = [](const void* d, const void*) { return std::strcmp(static_cast<const char*>(d), "b") == 0 ? 1 : 0; };
  EXPECT_EQ(list_find_if(l, nullptr, is_b), l->next);
  EXPECT_EQ(list_find(l, c), l->next->next);
  EXPECT_EQ(list_find_previous(l, l->next->next), l->next);
  EXPECT_EQ(list_find_previous(l, l), nullptr);
  free_all(l);
}

TEST(List, RemoveNextAndInsertAfter)
{
  char *a, *b, *c;
  list_t* l = make_abc(&a, &b, &c);
  list_t* last = l->next->next;
  EXPECT_EQ(list_remove_next(last), last);  // nothing after the last node
  EXPECT_EQ(list_remove_next(nullptr), nullptr);
  EXPECT_EQ(list_insert_after(l, strdup("z")), l);
  EXPECT_STREQ(static_cast<const char*>(l->next->data), "z");
  EXPECT_EQ(list_remove_next(l), l);
  EXPECT_EQ(l->next->data, b);
  free_all(l);
}
