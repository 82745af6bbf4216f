// Reads an .adi file with the npm package adif-parser-ts and prints what it found: "header",
// then each field as NAME=value on a line of its own, then "record" and the fields of each
// record in turn.
//   node read_adif.js NPM_PREFIX FILE
const fs = require('fs');
const path = require('path');

const [prefix, file] = process.argv.slice(2);
const { AdifParser } = require(path.join(prefix, 'node_modules', 'adif-parser-ts'));
const parsed = AdifParser.parseAdi(fs.readFileSync(file, 'utf8'));

const lines = [];
const fields = (object) => {
  for (const [name, value] of Object.entries(object || {})) {
    lines.push(`${name.toUpperCase()}=${value}`);
  }
};
lines.push('header');
fields(parsed.header);
for (const record of parsed.records || []) {
  lines.push('record');
  fields(record);
}
process.stdout.write(lines.join('\n') + '\n');
