/* Built against the installed EventLink.h with pkg-config only: values round-trip through the
 * library, and without a connection the client reports none. */
#include <EventLink.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const char *text = "Синхронизация";
  ESVariant *array = ESVariantCreateArray(0, 1);
  ESVariant *item = ESVariantCreateString(text);
  ESVariant *number = ESVariantCreateInteger(2024);
  if (!array || !item || !number) return 1;
  if (ESVariantArraySet(array, 0, item) != 0 || ESVariantArraySet(array, 1, number) != 0) return 2;
  ESVariant *copy = ESVariantCopy(array);
  char buffer[64] = {0};
  int32_t value = 0;
  if (ESVariantAsString(ESVariantArrayItem(copy, 0), buffer, sizeof buffer) < 0 || strcmp(buffer, text) != 0) {
    fprintf(stderr, "string came back as '%s'\n", buffer);
    return 3;
  }
  if (ESVariantAsInteger(ESVariantArrayItem(copy, 1), &value) != 0 || value != 2024) return 4;
  if (ESClientConnected()) return 5;
  ESVariantFree(copy);
  ESVariantFree(number);
  ESVariantFree(item);
  ESVariantFree(array);
  puts("EventLink: values round-trip, no connection");
  return 0;
}
