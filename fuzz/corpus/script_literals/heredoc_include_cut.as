#include "ó\.as"
string h = """ê\""";
"±\n