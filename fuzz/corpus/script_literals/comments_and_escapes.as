// ï\ comment
/* 'î\' */
string s = 'a\'è\'';
