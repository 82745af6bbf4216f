// Reads an .adi file with the npm package tcadif, which checks each field against the ADIF
// specification's types and enumerations and fails on a field it refuses, and prints what it
// found as read_adif.js does: "header", its fields as NAME=value, then "record" and the fields
// of each record, each list sorted by name.
//   node read_adif_tcadif.js NPM_PREFIX FILE
const fs = require('fs');
const path = require('path');

const [prefix, file] = process.argv.slice(2);
const { AdifReader } = require(path.join(prefix, 'node_modules', 'tcadif'));

const lines = [];
const fields = (object) => {
  for (const name of Object.keys(object).sort()) lines.push(`${name}=${object[name]}`);
};
const reader = new AdifReader();
reader.on('header', (header) => {
  lines.push('header');
  fields(header.toObject());
});
reader.on('data', (record) => {
  lines.push('record');
  fields(record);
});
reader.on('error', (error) => {
  process.stderr.write(`tcadif: ${error.message} ${JSON.stringify(error)}\n`);
  process.exit(1);
});
// The reader reads while flowing and has read all once its writing side has finished.
reader.on('finish', () => process.stdout.write(lines.join('\n') + '\n'));
try {
  reader.end(fs.readFileSync(file, 'latin1'));
} catch (error) {
  process.stderr.write(`tcadif: ${error.message} ${JSON.stringify(error)}\n`);
  process.exit(1);
}
