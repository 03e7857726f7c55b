// The characters a printer prints for the bytes of its text: one a byte, from the selected code page.
import { codePageCharacters } from "./code-pages.js";

const tables = new Map();
function tableOf(codePage) {
  let table = tables.get(codePage);
  if (!table) tables.set(codePage, (table = codePageCharacters(codePage)));
  return table;
}

/** The character state of an ESC/POS printer: the code page (ESC t). */
export class Characters {
  constructor() {
    this.reset();
  }

  reset() {
    this.selectCodePage("cp437");
  }

  selectCodePage(name) {
    this.codePage = name;
    this.table = tableOf(name);
  }

  /** Calls emit(text, wide) for the runs of one width in bytes[from..to). */
  decode(bytes, from, to, emit) {
    let text = "";
    for (let i = from; i < to; i++) text += this.table[bytes[i]];
    emit(text, false);
  }
}
