-- placeholder, replaced by the full schema
CREATE TABLE benutzer (id INTEGER PRIMARY KEY AUTOINCREMENT);
