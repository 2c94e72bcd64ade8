// Writes the old tables of tests/fixtures/locked-tables: the same few tables of an earlier version's
// folders twice, once open and once locked with the password given on the command line, so a test
// can compare what the two convert to. The library writes each table open; the locked copy gets the
// password's key in its header and every data block and memo block locked with it by the library's
// own routines. (The library can lock a table as it writes it, but then misplaces its memos.)
//
//   g++ -std=c++17 -O1 tools/make_locked_tables.cpp -lpx -o /tmp/make_locked_tables
//   /tmp/make_locked_tables tests/fixtures/locked-tables <password>
extern "C" {
#include <paradox.h>
void px_encrypt_db_block(unsigned char *src, unsigned char *dest, unsigned long encryption,
                         unsigned long blocksize, unsigned long blockno);
void px_encrypt_mb_block(unsigned char *src, unsigned char *dest, unsigned long encryption,
                         unsigned long blocksize);
long px_passwd_checksum(const char *password);
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Column {
  const char *name;
  char type;
  int len;
};

// A value per column: a number for the integer types, cp1250 bytes for texts and memos, nullptr
// for a blank field.
struct Value {
  long number = 0;
  const char *text = nullptr;
  bool blank = false;
};

Value N(long n) {
  Value v;
  v.number = n;
  return v;
}
Value T(const char *t) {
  Value v;
  v.text = t;
  return v;
}
Value Blank() {
  Value v;
  v.blank = true;
  return v;
}

void Fail(const std::string &what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

std::vector<unsigned char> ReadAll(const std::string &path) {
  std::vector<unsigned char> bytes;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f)
    Fail("cannot read " + path);
  unsigned char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
    bytes.insert(bytes.end(), buf, buf + got);
  std::fclose(f);
  return bytes;
}

void WriteAll(const std::string &path, const std::vector<unsigned char> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
    Fail("cannot write " + path);
}

// The copy of an open table locked: the key in the data header, each data block locked with its
// number, the memo file 256 bytes at a time, as the library reads them back.
void Lock(const std::string &from, const std::string &to, const std::string &name, const char *password) {
  const unsigned long key = static_cast<unsigned long>(px_passwd_checksum(password));
  std::vector<unsigned char> db = ReadAll(from + "/" + name + ".DB");
  const size_t headerSize = db[2] | db[3] << 8, blockSize = size_t(db[5]) * 0x400;
  for (int i = 0; i < 4; ++i)
    db[0x5C + size_t(i)] = static_cast<unsigned char>(key >> (8 * i));
  for (size_t at = headerSize, block = 1; at + blockSize <= db.size(); at += blockSize, ++block)
    px_encrypt_db_block(&db[at], &db[at], key, blockSize, block);
  WriteAll(to + "/" + name + ".DB", db);
  FILE *memo = std::fopen((from + "/" + name + ".MB").c_str(), "rb");
  if (!memo)
    return;
  std::fclose(memo);
  std::vector<unsigned char> mb = ReadAll(from + "/" + name + ".MB");
  px_encrypt_mb_block(mb.data(), mb.data(), key, mb.size() / 256 * 256);
  WriteAll(to + "/" + name + ".MB", mb);
}

void Write(const std::string &folder, const char *name, const std::vector<Column> &columns,
           const std::vector<std::vector<Value>> &rows) {
  const std::string db = folder + "/" + name + ".DB";
  const std::string mb = folder + "/" + name + ".MB";
  std::remove(db.c_str());
  std::remove(mb.c_str());
  pxdoc_t *px = PX_new();
  const int n = static_cast<int>(columns.size());
  auto *fields = static_cast<pxfield_t *>(std::calloc(size_t(n), sizeof(pxfield_t)));
  bool memos = false;
  for (int i = 0; i < n; ++i) {
    fields[i].px_fname = strdup(columns[size_t(i)].name);
    fields[i].px_ftype = columns[size_t(i)].type;
    fields[i].px_flen = columns[size_t(i)].len;
    memos |= columns[size_t(i)].type == pxfMemoBLOb;
  }
  if (PX_create_file(px, fields, n, db.c_str(), pxfFileTypNonIndexDB) < 0)
    Fail("cannot create " + db);
  PX_set_value(px, "codepage", 1250);
  pxblob_t *blob = nullptr;
  if (memos) {
    blob = PX_new_blob(px);
    if (PX_create_blob_file(blob, mb.c_str()) < 0)
      Fail("cannot create " + mb);
    px->px_blob = blob;
  }
  std::vector<char> rec(size_t(px->px_head->px_recordsize));
  for (const auto &row : rows) {
    std::fill(rec.begin(), rec.end(), 0);
    char *p = rec.data();
    for (int i = 0; i < n; ++i) {
      const Column &c = columns[size_t(i)];
      const Value &v = row[size_t(i)];
      if (!v.blank) {
        switch (c.type) {
        case pxfAutoInc:
        case pxfLong:
          PX_put_data_long(px, p, 4, int(v.number));
          break;
        case pxfLogical:
          PX_put_data_byte(px, p, 1, v.number != 0 ? 1 : 0);
          break;
        case pxfMemoBLOb:
          PX_put_data_blob(px, p, c.len, const_cast<char *>(v.text), int(std::strlen(v.text)));
          break;
        default:
          PX_put_data_alpha(px, p, c.len, const_cast<char *>(v.text));
        }
      }
      p += c.len;
    }
    if (PX_put_record(px, rec.data()) < 0)
      Fail("cannot write a row of " + db);
  }
  if (blob)
    PX_close_blob(blob);
  PX_close(px);
  PX_delete(px);
}

void WriteFolder(const std::string &folder) {
  // Enough banks to fill several data blocks: each block is locked with its own number.
  std::vector<std::string> bankNames, bankNumbers;
  for (int i = 1; i <= 160; ++i) {
    bankNames.push_back("Bank sp\xF3\xB3"
                        "dzielczy nr " +
                        std::to_string(i));
    bankNumbers.push_back(std::to_string(10200000 + i * 17));
  }
  std::vector<std::vector<Value>> banks;
  for (int i = 0; i < 160; ++i)
    banks.push_back({N(i + 1), T(bankNames[size_t(i)].c_str()), T(bankNumbers[size_t(i)].c_str())});
  Write(folder, "BANK", {{"@I", pxfAutoInc, 4}, {"Nazwa", pxfAlpha, 40}, {"Nr banku", pxfAlpha, 15}}, banks);
  Write(folder, "USERS", {{"@I", pxfLong, 4}, {"Nazwa", pxfAlpha, 20}, {"@IRights", pxfLong, 4}},
        {{N(1), T("ADMIN"), N(1)}});
  Write(folder, "RIGHTS",
        {{"@I", pxfLong, 4},
         {"NAZWA", pxfAlpha, 30},
         {"GO_PZ", pxfLogical, 1},
         {"GO_FI", pxfLogical, 1},
         {"GO_KO", pxfLogical, 1},
         {"GO_BA", pxfLogical, 1},
         {"GO_US", pxfLogical, 1},
         {"NA_PS", pxfLogical, 1}},
        {{N(1), T("ADMINISTRATORZY"), N(1), N(1), N(1), N(1), N(1), N(1)}});
  Write(
      folder, "FIRM",
      {{"@I", pxfLong, 4}, {"Nazwa", pxfAlpha, 50}, {"Katalog", pxfAlpha, 50}, {"Notatki", pxfMemoBLOb, 20}},
      {{N(1), T("\xA3\xF3\x64\x9F Handel"), T("DANE.1"),
        T("Pierwsza linia notatki firmy\r\nDruga linia: za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1")},
       {N(2), T("Beta Us\xB3ugi"), T("DANE.2"), Blank()}});
  Write(folder, "KONTRAH", {{"@I", pxfLong, 4}, {"Nazwa 1", pxfAlpha, 54}, {"Notatki", pxfMemoBLOb, 20}},
        {{N(5), T("Kontrahent \xA3\xF3\x64\x9F"), T("Notatka kontrahenta d\xB3u\xBFsza ni\xBF pole")},
         {N(8), T("Drugi kontrahent"), Blank()}});
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    Fail("usage: make_locked_tables <folder> <password>");
  const std::string root = argv[1];
  WriteFolder(root + "/otwarte");
  for (const char *name : {"BANK", "USERS", "RIGHTS", "FIRM", "KONTRAH"})
    Lock(root + "/otwarte", root + "/zablokowane", name, argv[2]);
  return 0;
}
