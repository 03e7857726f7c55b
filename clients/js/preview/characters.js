// The characters a printer prints for the bytes of its text: single bytes from the selected code
// page, with the international character set in the ASCII range, and double-byte characters
// (Japanese, Chinese, Korean) read by the platform's TextDecoder, each two cells wide.
import { codePageCharacters } from "./code-pages.js";

// ESC R n: the international character sets. Each replaces the characters at these twelve ASCII
// positions, in this order.
const nationalPositions = [0x23, 0x24, 0x40, 0x5b, 0x5c, 0x5d, 0x5e, 0x60, 0x7b, 0x7c, 0x7d, 0x7e];
const internationalSets = {
  0: "#$@[\\]^`{|}~", // U.S.A.
  1: "#$à°ç§^`éùè¨", // France
  2: "#$§ÄÖÜ^`äöüß", // Germany
  3: "£$@[\\]^`{|}~", // United Kingdom
  4: "#$@ÆØÅ^`æøå~", // Denmark I
  5: "#¤ÉÄÖÅÜéäöåü", // Sweden
  6: "#$@°\\é^ùàòèì", // Italy
  7: "₧$@¡Ñ¿^`¨ñ}~", // Spain I
  8: "#$@[¥]^`{|}~", // Japan
  9: "#¤ÉÆØÅÜéæøåü", // Norway
  10: "#$ÉÆØÅÜéæøåü", // Denmark II
  11: "#$á¡Ñ¿é`íñóú", // Spain II
  12: "#$á¡Ñ¿éüíñóú", // Latin America
  13: "#$@[₩]^`{|}~", // Korea
  14: "#$ŽŠĐĆČžšđćč", // Slovenia / Croatia
  15: "#¥@[\\]^`{|}~", // China
  16: "#₫@[\\]^`{|}~", // Vietnam
  17: "#$@[\\]^`{|}~", // Arabia
};

const decoders = new Map();
function decoder(label) {
  let found = decoders.get(label);
  if (!found) decoders.set(label, (found = new TextDecoder(label)));
  return found;
}

const singleByteTables = new Map();
// The UTF-16 codes of the 256 characters of a code page under an international set, made once.
function singleByteTable(codePage, international) {
  const key = `${codePage} ${international}`;
  let table = singleByteTables.get(key);
  if (!table) {
    const characters = codePageCharacters(codePage);
    if (international !== 0) {
      [...internationalSets[international]].forEach((c, i) => { characters[nationalPositions[i]] = c; });
    }
    table = Uint16Array.from(characters, (c) => c.charCodeAt(0));
    singleByteTables.set(key, table);
  }
  return table;
}

// Room for the codes of a run of text, reused: a run becomes one string, not one a character.
let codes = new Uint16Array(256);

const isShiftJisLead = (b) => (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
const isJisByte = (b) => b >= 0x21 && b <= 0x7e;

// How the printer reads double-byte text: the length of the character at `i` (0: a single
// byte) and the decoding of a run of such characters.
const doubleByteReaders = {
  shift_jis: {
    length: (bytes, i, end) => (isShiftJisLead(bytes[i]) && i + 1 < end ? 2 : 0),
    decode: (bytes) => decoder("shift_jis").decode(bytes),
  },
  // Japanese in JIS codes: both bytes 21 to 7E; read as EUC-JP, which is JIS with the top bits set.
  jis: {
    length: (bytes, i, end) => (i + 1 < end && isJisByte(bytes[i]) && isJisByte(bytes[i + 1]) ? 2 : 0),
    decode: (bytes) => decoder("euc-jp").decode(bytes.map((b) => b | 0x80)),
  },
  // GB18030: two bytes, or four when the second is a digit (30 to 39).
  gb18030: {
    length: (bytes, i, end) => {
      if (bytes[i] < 0x81 || bytes[i] > 0xfe || i + 1 >= end) return 0;
      const second = bytes[i + 1];
      return second >= 0x30 && second <= 0x39 ? (i + 3 < end ? 4 : 0) : 2;
    },
    decode: (bytes) => decoder("gb18030").decode(bytes),
  },
  big5: {
    length: (bytes, i, end) => (bytes[i] >= 0x81 && bytes[i] <= 0xfe && i + 1 < end ? 2 : 0),
    decode: (bytes) => decoder("big5").decode(bytes),
  },
  "euc-kr": {
    length: (bytes, i, end) => (bytes[i] >= 0x81 && bytes[i] <= 0xfe && i + 1 < end ? 2 : 0),
    decode: (bytes) => decoder("euc-kr").decode(bytes),
  },
};

export const doubleByteSets = Object.keys(doubleByteReaders).filter((name) => name !== "jis");

/**
 * The character state of an ESC/POS printer: the code page (ESC t), the international set
 * (ESC R), Kanji mode (FS & and FS .) and the Japanese code system (FS C). `doubleByte` is the
 * printer's own double-byte set ("shift_jis", "gb18030", "big5", "euc-kr") when the caller knows
 * it. Otherwise the bytes decide: FS C 1 makes the printer Japanese (Shift_JIS, read in and out of
 * Kanji mode, as Japanese printers do); in Kanji mode the Japanese set (ESC R 8) reads Shift_JIS,
 * the Korean one (ESC R 13) KS C 5601, and any other GB18030.
 */
export class Characters {
  constructor(doubleByte) {
    this.printerDoubleByte = doubleByte ?? null;
    // FS C is a command of Japanese printers only; others ignore it (receiptline sends FS C 0
    // before every rule, whatever the printer). FS C 1 shows that the printer is Japanese.
    this.japanese = doubleByte === "shift_jis";
    this.reset();
  }

  reset() {
    this.codePage = "cp437";
    this.international = 0;
    this.kanjiMode = false;
    this.codeSystem = "shift_jis";
    this.table = null;
  }

  selectCodePage(name) {
    this.codePage = name;
    this.table = null;
  }

  /** False for a set the preview does not know, which is then left as it was. */
  selectInternational(n) {
    if (!(n in internationalSets)) return false;
    this.international = n;
    this.table = null;
    return true;
  }

  // FS C n: 0 (48) JIS codes, 1 (49) Shift_JIS.
  selectCodeSystem(n) {
    if (this.printerDoubleByte !== null && !this.japanese) return;
    this.codeSystem = n % 48 === 1 ? "shift_jis" : "jis";
    if (this.codeSystem === "shift_jis") this.japanese = true;
  }

  // The reader of double-byte text as things stand, or null when every byte is one character.
  // A Japanese printer in Shift_JIS reads its lead bytes in and out of Kanji mode.
  doubleByteReader() {
    if (this.japanese && this.codeSystem === "shift_jis") return doubleByteReaders.shift_jis;
    if (!this.kanjiMode) return null;
    if (this.japanese) return doubleByteReaders.jis;
    if (this.printerDoubleByte) return doubleByteReaders[this.printerDoubleByte];
    if (this.international === 8) return doubleByteReaders.shift_jis;
    if (this.international === 13) return doubleByteReaders["euc-kr"];
    return doubleByteReaders.gb18030;
  }

  /** Writes the characters of bytes[from..to) to `paper` in `look`, in runs of one width. */
  decode(bytes, from, to, paper, look) {
    const reader = this.doubleByteReader();
    if (reader === null) return paper.text(this.singleBytes(bytes, from, to), look, false);
    let single = from;
    let i = from;
    while (i < to) {
      if (reader.length(bytes, i, to) === 0) {
        i++;
        continue;
      }
      if (i > single) paper.text(this.singleBytes(bytes, single, i), look, false);
      let end = i;
      for (let n; end < to && (n = reader.length(bytes, end, to)) > 0;) end += n;
      paper.text(reader.decode(bytes.subarray(i, end)), look, true);
      i = single = end;
    }
    if (single < to) paper.text(this.singleBytes(bytes, single, to), look, false);
  }

  singleBytes(bytes, from, to) {
    const table = (this.table ??= singleByteTable(this.codePage, this.international));
    const length = to - from;
    if (length > codes.length) codes = new Uint16Array(length);
    for (let i = 0; i < length; i++) codes[i] = table[bytes[from + i]];
    let text = "";
    for (let i = 0; i < length; i += 4096) text += String.fromCharCode.apply(null, codes.subarray(i, Math.min(length, i + 4096)));
    return text;
  }
}
